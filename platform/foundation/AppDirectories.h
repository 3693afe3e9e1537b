#pragma once
// Where the application keeps its files: its data folder (preferences), documents (the securities
// database), caches (downloaded images) and the resources shipped with it. Every root can be
// overridden, which is how tests point them at a scratch folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zt {

class AppDirectories {
public:
    // The application's folder under the user's data directory:
    // $XDG_DATA_HOME/Zentar, or ~/.local/share/Zentar.
    static std::filesystem::path dataDirectory();
    // dataDirectory()/Documents.
    static std::filesystem::path documentsDirectory();
    // $XDG_CACHE_HOME/Zentar, or ~/.cache/Zentar.
    static std::filesystem::path cachesDirectory();
    // The resources shipped with the application: $ZT_RESOURCES_DIR when set; else "resources"
    // beside the executable, or "../share/zentar/resources" from it; else the source tree's
    // resources folder, so that programs run from a build tree find them.
    static std::filesystem::path resourcesDirectory();

    // The path of the resource `name`.`extension` (extension may be empty), if it exists, in the
    // resources folder or in `folder` when one is given.
    static std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view extension,
                                                                const std::filesystem::path& folder = {});

    // Overrides; an empty path restores the default. The folders are not created here.
    static void setDataDirectory(std::filesystem::path path);
    static void setDocumentsDirectory(std::filesystem::path path);
    static void setCachesDirectory(std::filesystem::path path);
    static void setResourcesDirectory(std::filesystem::path path);
    // Points data, documents and caches under one root (root/data, root/Documents, root/Caches).
    static void setRoot(const std::filesystem::path& root);
    static void resetToDefaults();
};

}  // namespace zt
