// Laying out and painting an answer label: a screenful of text against texts of megabytes,
// which must cost about the same; Qt's own drawing of the whole text, as labels once did;
// and the code-page conversion against Qt's conversion of Latin-1.
#include "vcl/LabelLayout.h"
#include "vcl/QtConvert.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <string>

namespace {

const vcl::TFont kAnswerFont{"Times New Roman", -19, vcl::fsRegular, vcl::clWindowText};
const QSize kAnswerLabel(641, 41);

// A screenful fills the label's two lines and a little more; other sizes are in bytes.
std::string answerText(std::int64_t bytes)
{
    const std::string word = "\xF1\xEB\xEE\xE2\xEE "; // "слово " in Windows-1251
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes) + word.size());
    while (static_cast<std::int64_t>(text.size()) < bytes)
        text += word;
    text.resize(static_cast<std::size_t>(bytes));
    return text;
}

constexpr std::int64_t kScreenful = 200;

void BM_LayOutAnswer(benchmark::State& state)
{
    const std::string text = answerText(state.range(0));
    const QFont font = vcl::toQFont(kAnswerFont);
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::layoutLabelCaption(font, kAnswerLabel, text));
}

void BM_PaintAnswer(benchmark::State& state)
{
    const std::string text = answerText(state.range(0));
    const QFont font = vcl::toQFont(kAnswerFont);
    QImage image(kAnswerLabel, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        vcl::layoutLabelCaption(font, kAnswerLabel, text).draw(painter);
    }
}

// The whole text through QPainter::drawText, as the label painted before it laid out
// only what shows.
void BM_QtDrawsWholeAnswer(benchmark::State& state)
{
    const QString text = vcl::toQString(answerText(state.range(0)));
    QImage image(kAnswerLabel, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setFont(vcl::toQFont(kAnswerFont));
        painter.drawText(image.rect(),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs
                             | Qt::TextShowMnemonic,
                         text);
    }
}

void BM_ConvertToQString(benchmark::State& state)
{
    const std::string text = answerText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(vcl::toQString(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The yardstick of the conversion: Qt's own widening of the same bytes, read as Latin-1,
// into a string of the same size.
void BM_QtConvertsLatin1(benchmark::State& state)
{
    const std::string text = answerText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LayOutAnswer)->Arg(kScreenful)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintAnswer)->Arg(kScreenful)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtDrawsWholeAnswer)->Arg(kScreenful)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertToQString)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtConvertsLatin1)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
