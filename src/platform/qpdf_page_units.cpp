#define POINTERHOLDER_TRANSITION 4  // qpdf: use the std::shared_ptr interface
#include "platform/qpdf_page_units.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>
#include <string>

namespace platform {
namespace {

// qpdf only warns and reads 0 when a number is asked of another object type; the measurement must
// refuse such a value instead, so the type is checked here in qpdf's own words.
Result<float> user_unit(QPDFObjectHandle page) {
    if (!page.hasKey("/UserUnit"))
        return 1.0f;
    QPDFObjectHandle value = page.getKey("/UserUnit");
    if (value.isInteger())
        return static_cast<float>(value.getIntValue());
    if (value.isReal())
        return static_cast<float>(value.getNumericValue());
    return fail("/UserUnit: operation for number attempted on object of type " +
                std::string(value.getTypeName()));
}

}  // namespace

Result<std::vector<Result<float>>> qpdf_page_user_units(const std::filesystem::path& path) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        std::vector<Result<float>> units;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            units.push_back(user_unit(page.getObjectHandle()));
        }
        return units;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace platform
