/*
 * Gathers the machine's memory size and system name once, at construction, and passes them to the
 * base class with the two build settings. The network state is looked up on each call instead. The
 * parsing of the meminfo text is kept apart from reading the file, so it works on a plain string.
 */
#include "LocalDeviceInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Tries the kernel's own total first and falls back to page count times page size; 0 means neither
// source gave a figure.
int physicalMemoryMB() {
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::stringstream text;
        text << file.rdbuf();
        int mb = memTotalMB(text.str());
        if (mb >= 0) return mb;
    }
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying, so the product does not overflow where long has 32 bits.
    long long mb = static_cast<long long>(pages) * pageSize / (1024 * 1024);
    return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

std::string systemText() {
    utsname names{};
    if (uname(&names) != 0) return "Unknown OS";
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

} // namespace

int memTotalMB(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        // Skips the nine characters of "MemTotal:"; "MemTotal: 16384000 kB" gives 16384000 / 1024
        // = 16000.
        std::istringstream fields(line.substr(9));
        long long kb = -1;
        std::string unit;
        if (!(fields >> kb) || kb < 0) return -1;
        fields >> unit;
        // The kernel always says kB; anything else is not a figure we understand.
        if (!unit.empty() && unit != "kB") return -1;
        long long mb = kb / 1024;
        return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
    }
    return -1;
}

LocalDeviceInfo::LocalDeviceInfo(std::string appIdentifier, std::string productName)
    : DeviceFacts(std::move(appIdentifier), std::move(productName), physicalMemoryMB(), systemText()) {}

// True when a non-loopback interface with an IPv4 or IPv6 address is up and running; no traffic is
// sent, so it does not prove that a server answers.
bool LocalDeviceInfo::networkReachable() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* entry = list; entry != nullptr && !reachable; entry = entry->ifa_next) {
        // getifaddrs() may list an interface without an address.
        if (entry->ifa_addr == nullptr) continue;
        int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = entry->ifa_flags;
        reachable = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return reachable;
}

} // namespace platform
