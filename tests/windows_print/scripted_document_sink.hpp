#pragma once
// Document sinks that pass every call on to real ones, except a step the test makes fail the way a
// driver would (answering 0 without passing it on), and that let a test look in before each page.
#include <functional>
#include <memory>
#include <span>

#include "platform/cups_document_sink.hpp"
#include "platform/worker_pool.hpp"

namespace scripted {

enum class Step { none, icm_off, start_page, stretch_dib_bits, end_page, end_doc };

struct Script {
    Step failing = Step::none;
    int failing_call = 1;  // the first call of that step, or a later one
    // Runs before each StartPage is passed on, with the 1-based page number and the job id.
    std::function<void(int page, int job)> before_page{};
    // Runs with each bitmap before StretchDIBits is passed on, and once it has returned.
    std::function<void(std::span<const std::uint8_t> bits)> before_bits{};
    std::function<void(std::span<const std::uint8_t> bits)> after_bits{};
    int aborts = 0;
};

class Sink final : public platform::DocumentSink {
  public:
    Sink(std::unique_ptr<platform::DocumentSink> real, Script& script)
        : real_(std::move(real)), script_(script) {}

    int set_icm_mode(int mode) override {
        if (mode == platform::gdi::icm_off && fails(Step::icm_off))
            return 0;
        return real_->set_icm_mode(mode);
    }
    int start_doc(const std::string& name) override { return job_ = real_->start_doc(name); }
    int start_page() override {
        if (script_.before_page)
            script_.before_page(++pages_, job_);
        return fails(Step::start_page) ? 0 : real_->start_page();
    }
    int set_stretch_blt_mode(int mode) override { return real_->set_stretch_blt_mode(mode); }
    int stretch_dib_bits(const platform::DeviceRect& at, const platform::BitmapInfoHeader& header,
                         std::span<const std::uint8_t> bits) override {
        if (fails(Step::stretch_dib_bits))
            return 0;
        if (script_.before_bits)
            script_.before_bits(bits);
        const int lines = real_->stretch_dib_bits(at, header, bits);
        if (script_.after_bits)
            script_.after_bits(bits);
        return lines;
    }
    int end_page() override { return fails(Step::end_page) ? 0 : real_->end_page(); }
    int end_doc() override { return fails(Step::end_doc) ? 0 : real_->end_doc(); }
    int abort_doc() override {
        ++script_.aborts;
        return real_->abort_doc();
    }

  private:
    bool fails(Step step) { return script_.failing == step && ++calls_ == script_.failing_call; }

    std::unique_ptr<platform::DocumentSink> real_;
    Script& script_;
    int calls_ = 0;
    int job_ = 0;
    int pages_ = 0;
};

class Sinks final : public platform::DocumentSinks {
  public:
    explicit Sinks(std::unique_ptr<platform::DocumentSinks> real) : real_(std::move(real)) {}

    Script script;

    std::unique_ptr<platform::DocumentSink> open(const std::string& printer,
                                                 std::span<const std::uint8_t> settings,
                                                 const platform::DeviceContext& context,
                                                 platform::WorkerPool& workers) override {
        auto sink = real_->open(printer, settings, context, workers);
        if (!sink)
            return nullptr;
        return std::make_unique<Sink>(std::move(sink), script);
    }

  private:
    std::unique_ptr<platform::DocumentSinks> real_;
};

}  // namespace scripted
