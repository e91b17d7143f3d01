// identity_posix.cpp - who sends a report from Linux: the user's and the
// machine's names and the home folder.

#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "zninfo/host/calls_posix.h"
#include "zninfo/machine/machine_facts_posix.h"

namespace zn::zninfo {

Identity SystemIdentity() {
  Identity who;
  // The names the paths are made of: the library takes the folder from HOME.
  who.userName = FirstSet({"USER", "LOGNAME"});
  who.profileFolder = FirstSet({"HOME"});
  if (const passwd* entry = Posix().getpwuid(getuid())) {
    if (who.userName.empty() && entry->pw_name != nullptr) who.userName = entry->pw_name;
    if (who.profileFolder.empty() && entry->pw_dir != nullptr) who.profileFolder = entry->pw_dir;
  }
  char host[256] = {};
  if (Posix().gethostname(host, sizeof(host) - 1) == 0) who.machineName = host;
  // The name the machine's own resolver gives it (/etc/hosts first), which
  // may be the fully qualified one where the host name is short.
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (!who.machineName.empty() && Posix().getaddrinfo(host, nullptr, &hints, &found) == 0) {
    if (found != nullptr && found->ai_canonname != nullptr)
      who.machineNames.push_back(found->ai_canonname);
    Posix().freeaddrinfo(found);
  }
  return who;
}

}  // namespace zn::zninfo
