/*
 * Resolves the application's data, documents, caches and resources folders. Each is resolved in
 * turn from a process-wide override, then an environment variable, then a default under the home
 * folder or beside the program. The overrides live in one lazily built structure behind a mutex
 * and are read afresh on each call. The installed resources folder is the only value computed once
 * and cached. `pathForResource` joins a checked relative name to the resources folder or to a
 * given folder.
 */
#include "AppDirectories.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace zt {
namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "Zentar";

struct Overrides {
    std::mutex mutex;
    fs::path data, documents, caches, resources;
};

// Built on first use, so setters called during start-up find it ready.
Overrides& overrides() {
    static Overrides o;
    return o;
}

// The pointer to member picks one of the four paths, so one locked reader and one writer serve
// them all.
fs::path overrideOf(fs::path Overrides::*member) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    return o.*member;
}

void setOverride(fs::path Overrides::*member, fs::path path) {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.*member = std::move(path);
}

// Unset, empty and relative values all give an empty path, which callers treat as "use the
// default".
fs::path envPath(const char* name) {
    const char* value = std::getenv(name);
    // XDG: relative values are invalid and must be ignored.
    if (value && *value && fs::path(value).is_absolute()) return value;
    return {};
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Without HOME the folders fall under the system's temporary folder.
    return fs::temp_directory_path();
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

}  // namespace

fs::path AppDirectories::dataDirectory() {
    if (auto p = overrideOf(&Overrides::data); !p.empty()) return p;
    fs::path base = envPath("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset and HOME=/home/u this gives /home/u/.local/share/Zentar.
    if (base.empty()) base = homeDirectory() / ".local" / "share";
    return base / kAppFolder;
}

fs::path AppDirectories::documentsDirectory() {
    if (auto p = overrideOf(&Overrides::documents); !p.empty()) return p;
    // Follows a data override: after `setDataDirectory("/tmp/x")` documents are /tmp/x/Documents
    // unless documents have their own override.
    return dataDirectory() / "Documents";
}

fs::path AppDirectories::cachesDirectory() {
    if (auto p = overrideOf(&Overrides::caches); !p.empty()) return p;
    fs::path base = envPath("XDG_CACHE_HOME");
    if (base.empty()) base = homeDirectory() / ".cache";
    return base / kAppFolder;
}

fs::path AppDirectories::resourcesDirectory() {
    if (auto p = overrideOf(&Overrides::resources); !p.empty()) return p;
    // Read on each call, unlike the installed folder below.
    if (auto env = envPath("ZT_RESOURCES_DIR"); !env.empty()) return env;
    // The program's own folder does not move while it runs: looked up once.
    static const fs::path installed = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            fs::path dir = exe.parent_path();
            for (const fs::path& candidate :
                 {dir / "resources", dir / ".." / "share" / "zentar" / "resources"}) {
                // Normalising folds "..", so /opt/z/bin/../share/zentar/resources becomes
                // /opt/z/share/zentar/resources.
                if (isDirectory(candidate)) return candidate.lexically_normal();
            }
        }
        return fs::path(ZT_SOURCE_RESOURCES_DIR);
    }();
    return installed;
}

std::optional<fs::path> AppDirectories::pathForResource(std::string_view name, std::string_view extension,
                                                        const fs::path& folder) {
    std::string file(name);
    if (!extension.empty()) file.append(".").append(extension);
    // A resource name never leaves the resources folder.
    fs::path relative = fs::path(file).lexically_normal();
    // Rejects "/etc/x" and any name that normalises to start with "..", as "a/../../x" does; the
    // emptiness test comes first so `begin()` is never read on an empty path.
    if (file.empty() || relative.is_absolute() || *relative.begin() == "..") return std::nullopt;
    fs::path path = (folder.empty() ? resourcesDirectory() : folder) / relative;
    std::error_code ec;
    // A failed check counts as absent.
    if (!fs::exists(path, ec)) return std::nullopt;
    return path;
}

void AppDirectories::setDataDirectory(fs::path path) { setOverride(&Overrides::data, std::move(path)); }
void AppDirectories::setDocumentsDirectory(fs::path path) {
    setOverride(&Overrides::documents, std::move(path));
}
void AppDirectories::setCachesDirectory(fs::path path) {
    setOverride(&Overrides::caches, std::move(path));
}
void AppDirectories::setResourcesDirectory(fs::path path) {
    setOverride(&Overrides::resources, std::move(path));
}

// Resources keep their own setting.
void AppDirectories::setRoot(const fs::path& root) {
    setDataDirectory(root / "data");
    setDocumentsDirectory(root / "Documents");
    setCachesDirectory(root / "Caches");
}

void AppDirectories::resetToDefaults() {
    auto& o = overrides();
    std::lock_guard lock(o.mutex);
    o.data.clear();
    o.documents.clear();
    o.caches.clear();
    o.resources.clear();
}

}  // namespace zt
