#define POINTERHOLDER_TRANSITION 4  // qpdf: use the std::shared_ptr interface
#include "platform/qpdf_object_model.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <charconv>
#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/system_error.hpp"

struct platform::PdfObject::Handle {
    mutable QPDFObjectHandle object;
};

struct platform::PdfObjectModel::State {
    QPDF pdf;
    // Why the objects of a document that needs a password cannot be read; empty otherwise.
    std::string locked;
};

namespace platform {
namespace {

PdfObject wrap(QPDFObjectHandle object) {
    return PdfObject(std::make_shared<const PdfObject::Handle>(PdfObject::Handle{object}));
}

std::string key_name(std::string_view key) {
    return "/" + std::string(key);
}

// A stream's entries live in its dictionary.
QPDFObjectHandle entries_of(QPDFObjectHandle object) {
    return object.isStream() ? object.getDict() : object;
}

// Collects a stream's bytes up to a limit and stops the stream's reading at the first byte beyond
// it, so that a small stream that decodes to a huge one is never expanded in memory.
class LimitedSink final : public Pipeline {
  public:
    struct LimitReached : std::exception {
        const char* what() const noexcept override { return "stream data exceeds its limit"; }
    };

    LimitedSink(std::string& out, std::size_t limit)
        : Pipeline("limited sink", nullptr), out_(out), room_(limit) {}

    void write(unsigned char const* data, std::size_t length) override {
        if (length > room_) {
            out_.append(reinterpret_cast<const char*>(data), room_);
            room_ = 0;
            over_limit_ = true;
            throw LimitReached();
        }
        out_.append(reinterpret_cast<const char*>(data), length);
        room_ -= length;
    }
    void finish() override {}

    bool over_limit() const { return over_limit_; }

  private:
    std::string& out_;
    std::size_t room_;
    bool over_limit_ = false;
};

// qpdf reports a failed decoding as a warning on the document, not as an exception.
std::string last_warning(QPDFObjectHandle stream) {
    if (QPDF* owner = stream.getOwningQPDF()) {
        const auto warnings = owner->getWarnings();
        if (!warnings.empty())
            return warnings.back().getMessageDetail();
    }
    return "the stream data could not be decoded";
}

Result<PdfStreamRead> append_stream_data(QPDFObjectHandle stream, std::string& out,
                                         std::size_t limit, bool decode) {
    LimitedSink sink(out, limit);
    try {
        bool filtered = false;
        const bool ok =
            stream.pipeStreamData(&sink, &filtered, 0, decode ? qpdf_dl_specialized : qpdf_dl_none);
        if (sink.over_limit())
            return PdfStreamRead::over_limit;
        if (!ok)
            return fail(last_warning(stream));
        if (decode && !filtered)
            return fail("the stream's filters are not supported");
        return PdfStreamRead::complete;
    } catch (const std::exception& error) {
        if (sink.over_limit())
            return PdfStreamRead::over_limit;
        return fail(error.what());
    }
}

// The shortest fixed-notation digits that read back as the same float; PDF has no exponents.
std::string float_text(float value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

std::string deflated(std::string_view data) {
    Pl_Buffer collected("deflated");
    Pl_Flate deflate("deflate", &collected, Pl_Flate::a_deflate);
    deflate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    deflate.finish();
    const auto buffer = collected.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

}  // namespace

PdfType PdfObject::type() const {
    switch (handle_->object.getTypeCode()) {
        case ::ot_boolean:
            return PdfType::boolean;
        case ::ot_integer:
            return PdfType::integer;
        case ::ot_real:
            return PdfType::real;
        case ::ot_name:
            return PdfType::name;
        case ::ot_string:
            return PdfType::string;
        case ::ot_array:
            return PdfType::array;
        case ::ot_dictionary:
            return PdfType::dictionary;
        case ::ot_stream:
            return PdfType::stream;
        default:
            return PdfType::null;
    }
}

bool PdfObject::is_reference() const {
    return handle_->object.isIndirect();
}

PdfObjectId PdfObject::id() const {
    const QPDFObjGen id = handle_->object.getObjGen();
    return {id.getObj(), id.getGen()};
}

std::int64_t PdfObject::integer() const {
    return handle_->object.getIntValue();
}
double PdfObject::real() const {
    return handle_->object.getNumericValue();
}
std::string PdfObject::name() const {
    return handle_->object.getName().substr(1);
}

std::size_t PdfObject::size() const {
    const int count = handle_->object.getArrayNItems();
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

PdfObject PdfObject::item(std::size_t index) const {
    return wrap(handle_->object.getArrayItem(static_cast<int>(index)));
}

bool PdfObject::has(std::string_view key) const {
    return entries_of(handle_->object).hasKey(key_name(key));
}

std::optional<PdfObject> PdfObject::get(std::string_view key) const {
    QPDFObjectHandle entries = entries_of(handle_->object);
    if (!entries.hasKey(key_name(key)))
        return std::nullopt;
    return wrap(entries.getKey(key_name(key)));
}

std::vector<std::string> PdfObject::keys() const {
    std::vector<std::string> names;
    for (const std::string& key : entries_of(handle_->object).getKeys())
        names.push_back(key.substr(1));
    return names;
}

void PdfObject::set(std::string_view key, const PdfObject& value) {
    entries_of(handle_->object).replaceKey(key_name(key), value.handle_->object);
}

void PdfObject::remove(std::string_view key) {
    entries_of(handle_->object).removeKey(key_name(key));
}

PdfObject PdfObject::copy() const {
    QPDFObjectHandle& object = handle_->object;
    if (object.isDictionary() || object.isArray())
        return wrap(object.shallowCopy());
    return *this;
}

Result<PdfStreamRead> PdfObject::append_raw_data(std::string& out, std::size_t limit) const {
    return append_stream_data(handle_->object, out, limit, false);
}

Result<PdfStreamRead> PdfObject::append_decoded_data(std::string& out, std::size_t limit) const {
    return append_stream_data(handle_->object, out, limit, true);
}

PdfObject PdfObject::make_name(std::string_view name) {
    return wrap(QPDFObjectHandle::newName(key_name(name)));
}

PdfObject PdfObject::make_integer(std::int64_t value) {
    return wrap(QPDFObjectHandle::newInteger(value));
}

PdfObject PdfObject::make_real(float value) {
    return wrap(QPDFObjectHandle::newReal(float_text(value)));
}

PdfObject PdfObject::make_array(const std::vector<PdfObject>& items) {
    std::vector<QPDFObjectHandle> objects;
    objects.reserve(items.size());
    for (const PdfObject& item : items)
        objects.push_back(item.handle_->object);
    return wrap(QPDFObjectHandle::newArray(objects));
}

PdfObject PdfObject::make_dictionary() {
    return wrap(QPDFObjectHandle::newDictionary());
}

PdfObjectModel::PdfObjectModel(std::unique_ptr<State> state) : state_(std::move(state)) {}
PdfObjectModel::PdfObjectModel(PdfObjectModel&&) noexcept = default;
PdfObjectModel& PdfObjectModel::operator=(PdfObjectModel&&) noexcept = default;
PdfObjectModel::~PdfObjectModel() = default;

Result<PdfObjectModel> PdfObjectModel::load(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    state->pdf.setSuppressWarnings(true);
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return fail(last_system_error_text());
    try {
        state->pdf.processFile(path.c_str(), file, true);
    } catch (const QPDFExc& error) {
        if (error.getErrorCode() != qpdf_e_password)
            return fail(error.what());
        state->locked = error.what();
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return PdfObjectModel(std::move(state));
}

bool PdfObjectModel::encrypted() const {
    return !state_->locked.empty() || state_->pdf.isEncrypted();
}

Result<std::vector<PdfObject>> PdfObjectModel::pages() {
    if (!state_->locked.empty())
        return fail(state_->locked);
    try {
        std::vector<PdfObject> pages;
        for (const QPDFObjectHandle& page : state_->pdf.getAllPages())
            pages.push_back(wrap(page));
        return pages;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

Result<PdfObject> PdfObjectModel::add_stream(const PdfObject& dictionary, std::string_view data,
                                             bool compress) {
    try {
        QPDFObjectHandle stream = state_->pdf.newStream();
        stream.replaceDict(dictionary.handle_->object.shallowCopy());
        if (compress) {
            stream.replaceStreamData(deflated(data), QPDFObjectHandle::newName("/FlateDecode"),
                                     QPDFObjectHandle::newNull());
        } else {
            stream.replaceStreamData(std::string(data), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
        }
        return wrap(stream);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

Result<std::vector<std::uint8_t>> PdfObjectModel::write() {
    try {
        QPDFWriter writer(state_->pdf);
        writer.setOutputMemory();
        writer.setPreserveUnreferencedObjects(true);
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        const auto* bytes = buffer->getBuffer();
        return std::vector<std::uint8_t>(bytes, bytes + buffer->getSize());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace platform
