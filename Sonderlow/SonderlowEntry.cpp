#include "Sonderlow.h"
#include "WDL/mutex.h"

Sonderlow* MakePlug()
{
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  return new Sonderlow(InstanceInfo());
}
