/*
 * Compile-time constants only; the factory and class records in SonderlowEntry.cpp take their
 * texts and the class id from here.
 */
#pragma once
// Fixed configuration of the plug-in.

#define PLUG_NAME "Sonderlow"
#define PLUG_PRODUCT_NAME ""
#define PLUG_MFR "orvane"
#define PLUG_VERSION_HEX 0x00010000
#define PLUG_VERSION_STR "1.0.0"
#define PLUG_UNIQUE_ID 0x526F564F // 'RoVO'
#define PLUG_MFR_ID 0x4F72766E    // 'Orvn'
#define PLUG_URL_STR "https://www.orvane.com"
#define PLUG_EMAIL_STR "support@orvane.com"
#define PLUG_CHANNEL_IO "1-1"
#define PLUG_LATENCY 0
#define PLUG_TYPE 0
#define PLUG_DOES_MIDI_IN 0
#define PLUG_DOES_MIDI_OUT 0
#define PLUG_DOES_MPE 0
#define PLUG_DOES_STATE_CHUNKS 0
#define PLUG_HAS_UI 1
#define PLUG_WIDTH 600
#define PLUG_HEIGHT 600
#define PLUG_FPS 60
#define BUNDLE_ID "com.orvane.vst3.Sonderlow"

#define PROC_GUID_DATA1 0xF2AEE70D
#define PROC_GUID_DATA2 0x00DE4F4E
// The class id's last two words reuse these ids, so changing either one gives hosts a different
// class.
#define GUID_DATA3 PLUG_MFR_ID
#define GUID_DATA4 PLUG_UNIQUE_ID
