// probe_log_limit.cpp - a line that a file-size limit cuts (Linux).
//
// usage: zn_probe log-past-limit ROOM
// Logs "first line", sets the process's file-size limit ROOM bytes past the
// end of the log with SIGXFSZ ignored, so that the kernel takes only the
// first ROOM bytes of the 200-byte line logged next, lifts the limit again
// and logs "after the limit". Prints "done=1".

#if !defined(_WIN32)

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <string>

#include "probe.h"
#include "znutils.h"

ZN_PROBE_SCENARIO(LogPastLimit, "log-past-limit") {
  if (argc != 1) return 2;
  const rlim_t room = static_cast<rlim_t>(atoll(argv[0]));
  ZnConfig config;
  memcpy(&config, znGetConfig(), sizeof(config));
  config.traceLevel = 1;
  config.console = 0;
  znSetConfig(&config);
  signal(SIGXFSZ, SIG_IGN);
  LogWrite(false, "t", "first line");
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit before = limit;
  limit.rlim_cur = sizeof("t  first line\r\n") - 1 + room;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
  LogWrite(false, "t", "%s", std::string(195, 'x').c_str());
  if (setrlimit(RLIMIT_FSIZE, &before) != 0) return 3;
  LogWrite(false, "t", "after the limit");
  zn::probe::Print("done", 1);
  return 0;
}

#endif
