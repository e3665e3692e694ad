# Checks the bypass word of the saved state STATE: the little-endian 32-bit
# number after the 19 parameter values of a 156-byte state, WORD in hex
# (01000000 for bypassed, 00000000 for not).
file(SIZE "${STATE}" size)
if(NOT size EQUAL 156)
  message(FATAL_ERROR "${STATE}: ${size} bytes instead of 156")
endif()
file(READ "${STATE}" word OFFSET 152 HEX)
if(NOT word STREQUAL WORD)
  message(FATAL_ERROR "${STATE}: bypass word ${word} instead of ${WORD}")
endif()
