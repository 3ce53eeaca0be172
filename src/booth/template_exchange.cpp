/*
 * Runs a template import or export through the helper, each in a new work folder inside the
 * capture store. An export checks the template's image paths, writes the template as the helper's
 * request, checks the file that comes back and then offers it for saving. An import lets the user
 * pick a file, hands its path to the helper and gives the resulting template a new id. Each step
 * awaits the one before it, and the first failure ends the exchange.
 */
#include "booth/template_exchange.hpp"

#include <utility>

#include "booth/capture_store.hpp"
#include "booth/helper.hpp"
#include "booth/record_files.hpp"
#include "booth/tree_rules.hpp"
#include "platform/file_folders.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "windows_booth/export_file.hpp"

namespace booth {

namespace {

// The unique name keeps the request and output of one exchange apart from those of another.
Result<std::filesystem::path> new_work_folder(const std::filesystem::path& data_dir) {
    const std::filesystem::path folder = capture_store(data_dir) / state::unique_id("template");
    TRY(platform::create_folders(folder));
    return folder;
}

// Unlike a photo, an exported image need not be a regular file.
Status check_exported_image(const Tree& path, const std::filesystem::path& data_dir,
                            const char* outside) {
    // A path that is absent, empty or not a string means there is no image, which is allowed.
    if (!path.is_string() || path.get_ref<const std::string&>().empty())
        return {};
    // The capture store exists by now, because template_exchange created the work folder inside it
    // before the export began.
    const std::filesystem::path root = TRY(canonical_path(capture_store(data_dir)));
    const std::filesystem::path image = TRY(canonical_path(path.get_ref<const std::string&>()));
    if (!path_below(image, root))
        return fail(outside);
    return {};
}

Status check_export(const Tree& page_template, const std::filesystem::path& data_dir) {
    if (page_template.is_null())
        return fail("Choose a template");
    TRY(check_exported_image(member(page_template, "backgroundPath"), data_dir,
                             "Template asset is outside application storage"));
    const Tree& layers = member(page_template, "layers");
    // A template without a "layers" array passes with its background alone; otherwise the first
    // layer that fails stops the export.
    if (layers.is_array()) {
        for (const Tree& layer : layers)
            TRY(check_exported_image(member(layer, "assetPath"), data_dir,
                                     "Layer asset is outside application storage"));
    }
    return {};
}

// Only a file the helper made in the work folder may be offered for saving.
Result<std::filesystem::path> packaged_file(const Tree& answer, const std::filesystem::path& work) {
    const Tree& path = member(answer, "path");
    if (!path.is_string())
        return fail("Template export did not return a file.");
    Result<std::filesystem::path> file = canonical_path(path.get_ref<const std::string&>());
    Result<std::filesystem::path> folder = canonical_path(work);
    // A path that cannot be resolved and one outside the work folder get the same message as an
    // answer without a path.
    if (!file || !folder || !inside_store(*file, *folder))
        return fail("Template export did not return a file.");
    return file;
}

// The arguments are taken by value because the coroutine goes on using them after it has been
// suspended. The runtime is held by reference and must outlive the task.
platform::Task<Result<Tree>> export_template(platform::AsyncRuntime& runtime,
                                             std::shared_ptr<platform::SystemDialogs> dialogs,
                                             std::filesystem::path data_dir,
                                             Result<std::filesystem::path> resources,
                                             std::filesystem::path work, Tree page_template) {
    // A coroutine cannot leave by a plain return, so the failed status is passed on with
    // co_return. The check precedes the write, so a refused template leaves no request file.
    if (Status checked = check_export(page_template, data_dir); !checked)
        co_return fail(std::move(checked).error());
    const std::filesystem::path request = work / "template-input.json";
    if (Status written = state::atomic_write(request, json::dump_compact(page_template)); !written)
        co_return fail(std::move(written).error());
    auto exporting = booth::helper(runtime, std::move(resources),
                                   HelperCall{"templateExport", work, request.string()});
    CO_TRY(answer, exporting);
    // The helper's answer is checked before the save dialog is reached, so the dialog is never
    // offered a path from elsewhere.
    Result<std::filesystem::path> file = packaged_file(*answer, work);
    if (!file)
        co_return fail(std::move(file).error());
    auto saving = windows_booth::export_file(runtime, std::move(dialogs), *file);
    co_return co_await std::move(saving);
}

platform::Task<Result<Tree>> import_template(platform::AsyncRuntime& runtime,
                                             std::shared_ptr<platform::SystemDialogs> dialogs,
                                             Result<std::filesystem::path> resources,
                                             std::filesystem::path work) {
    auto picking = windows_booth::pick_template_file(runtime, std::move(dialogs));
    CO_TRY(picked, picking);
    // Two layers are opened here: the result of picking, which CO_TRY has already checked for
    // failure, and the optional inside it, which is empty when no file was chosen.
    if (!picked->has_value())
        co_return fail("Import cancelled.");
    auto importing =
        booth::helper(runtime, std::move(resources),
                      HelperCall{"templateImport", work, platform::lossy_path_text(**picked)});
    CO_TRY(answer, importing);
    // An answer that is no template cannot take an id.
    if (!answer->is_object())
        co_return fail("Windows layout failed.");
    (*answer)["id"] = state::unique_id("template");
    // The new id replaces any the answer carried, so importing one file twice gives two separate
    // templates.
    co_return answer;
}

}  // namespace

// Call this before template_exchange, which takes every action other than "import" for an export.
Status check_exchange_action(const std::string& action) {
    if (action != "import" && action != "export")
        return fail("Invalid template operation");
    return {};
}

platform::Task<Result<Tree>> template_exchange(platform::AsyncRuntime& runtime,
                                               std::shared_ptr<platform::SystemDialogs> dialogs,
                                               std::filesystem::path data_dir,
                                               Result<std::filesystem::path> resources,
                                               TemplateExchange exchange) {
    Result<std::filesystem::path> work = new_work_folder(data_dir);
    if (!work)
        co_return fail(std::move(work).error());
    if (exchange.action == "import") {
        auto importing = import_template(runtime, std::move(dialogs), std::move(resources), *work);
        // Awaiting here, rather than returning the inner task, keeps this coroutine's own copies
        // alive until the import has ended.
        co_return co_await std::move(importing);
    }
    auto exporting =
        export_template(runtime, std::move(dialogs), std::move(data_dir), std::move(resources),
                        *work, std::move(exchange.page_template));
    co_return co_await std::move(exporting);
}

}  // namespace booth
