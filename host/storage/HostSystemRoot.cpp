/*
 * Finds the real folder that stands for the platform's system folder and rewrites paths below that
 * folder onto it. The environment override is read on every call, the folder beside the program is
 * looked up once and cached, and the install and build roots are the remaining fallbacks.
 */
#include "host/storage/HostSystemRoot.h"

#include <cstdlib>
#include <filesystem>

namespace {
constexpr std::string_view kPlatformSystemFolder = "/boot/tarn";
}

std::string host_system_root()
{
    if (const char* fromEnvironment = std::getenv("TUNEWELL_ROOT"); fromEnvironment && *fromEnvironment) {
        std::string root = fromEnvironment;
        // Keeps a lone "/" intact, while "/opt/r//" becomes "/opt/r".
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        return root;
    }
    std::error_code error;
    // An installed program finds its root beside it, wherever the installation was put
    // (`cmake --install --prefix`, a package's staging folder moved into place).
    static const std::string beside = [] {
        std::error_code failed;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
        if (failed)
            return std::string();
        // A program at /opt/tw/bin/app looks for /opt/tw/share/tunewell/root.
        const std::filesystem::path root = program.parent_path().parent_path() / "share/tunewell/root";
        return std::filesystem::is_directory(root, failed) ? root.string() : std::string();
    }();
    if (!beside.empty())
        return beside;
    if (std::filesystem::is_directory(TUNEWELL_INSTALL_ROOT, error))
        return TUNEWELL_INSTALL_ROOT;
    return TUNEWELL_BUILD_ROOT;
}

std::string host_map_platform_path(std::string_view path)
{
    if (!path.starts_with(kPlatformSystemFolder))
        return std::string(path);
    std::string_view rest = path.substr(kPlatformSystemFolder.size());
    // "/boot/tarnish" is not below "/boot/tarn".
    if (!rest.empty() && rest.front() != '/')
        return std::string(path);
    // With the root /opt/r, "/boot/tarn/fonts" gives "/opt/r/fonts" and "/boot/tarn" alone gives
    // "/opt/r".
    return host_system_root() + std::string(rest);
}
