#pragma once
// Root may write any file and create files in any folder, so checks of
// read-only files and write-protected folders run as an ordinary user: while
// an OrdinaryUser lives, a test run as root acts as "nobody" (every thread;
// root comes back at the end). Run as another user it changes nothing. Files
// the test reaches must be open to others.

#include <gtest/gtest.h>

#include <grp.h>     // setgroups
#include <sys/wait.h>
#include <unistd.h>  // setresuid, setresgid

// Users every Debian system has, to hand files to and act as.
inline constexpr uid_t Nobody = 65534; // also its group
inline constexpr uid_t Daemon = 1;

class OrdinaryUser {
public:
    OrdinaryUser() : wasRoot_(::geteuid() == 0)
    {
        // Real ids too, as access() asks by them; the saved ones stay root's.
        if (wasRoot_ && (::setresgid(Nobody, Nobody, 0) != 0 || ::setresuid(Nobody, Nobody, 0) != 0))
            ADD_FAILURE() << "could not give up root";
    }
    ~OrdinaryUser()
    {
        if (wasRoot_ && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
            ADD_FAILURE() << "could not take root back";
    }
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

private:
    const bool wasRoot_;
};

// Another local user, for good: runs `act` (which gives true on success) in a
// forked child that has given up root for `uid` and `gid`, as an attacker
// sharing a folder with the test would. True when the child succeeded.
template <class Act>
bool AsOtherUser(uid_t uid, gid_t gid, Act act)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                                                   ::setresuid(uid, uid, uid) == 0);
        ::_exit(dropped && act() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
