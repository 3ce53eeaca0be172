/*
 * Looks up one file named in a session record, works out where it really lies on disk, and passes
 * it on to be exported. The whole lookup finishes before the coroutine first suspends, so a
 * refused request never reaches the dialogs.
 */
#include "booth/artwork_export.hpp"

#include <utility>

#include "booth/capture_store.hpp"
#include "booth/record_files.hpp"
#include "booth/session_assets.hpp"
#include "booth/session_file.hpp"
#include "booth/tree_rules.hpp"
#include "windows_booth/export_file.hpp"

namespace booth {

namespace {

Result<std::filesystem::path> stored_asset(const std::filesystem::path& data_dir,
                                           const AssetRequest& request) {
    const std::filesystem::path file = TRY(session_file(data_dir, request.session_id));
    const Tree record = TRY(read_record(file));
    const std::string path = TRY(asset_path(record, request.kind, request.index));
    const std::filesystem::path asset = TRY(canonical_path(path));
    const std::filesystem::path data = TRY(canonical_path(data_dir));
    // Both sides are canonical here, so a link or ".." in the recorded path is judged by where it
    // leads, not by how it is spelled.
    if (!path_below(asset, sessions_folder(data)) && !path_below(asset, capture_store(data)))
        return fail("Asset is outside application storage");
    return asset;
}

}  // namespace

Status check_asset_kind(const std::string& kind) {
    if (kind != "media" && kind != "photos" && kind != "products")
        return fail("Unknown session asset");
    return {};
}

// `runtime` is held by reference and must outlive the task; the other arguments are values kept in
// the coroutine's own frame.
platform::Task<Result<Tree>> export_artwork(platform::AsyncRuntime& runtime,
                                            std::shared_ptr<platform::SystemDialogs> dialogs,
                                            std::filesystem::path data_dir, AssetRequest request) {
    Result<std::filesystem::path> asset = stored_asset(data_dir, request);
    if (!asset)
        co_return fail(std::move(asset).error());
    auto exporting = windows_booth::export_file(runtime, std::move(dialogs), *asset);
    co_return co_await std::move(exporting);
}

}  // namespace booth
