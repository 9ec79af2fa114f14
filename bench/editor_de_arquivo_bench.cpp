// The project panel's editor on a 400 KB source file of 10,000 lines: opening it (read,
// decoded and laid out), one keystroke with the repaint it causes, and one page of scrolling
// with its repaint; and colouring texts of 16 and 60 KB. Each figure is one hold of the
// interface thread; 16 ms is one frame. The same three for a file of 50,000 short lines.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "data/db.h"
#include "data/store.h"
#include "ui/base/tema.h"
#include "ui/projeto/editor_de_arquivo.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QTemporaryDir* g_pasta = nullptr;
std::unique_ptr<EditorDeArquivo> g_editor;

Projeto projeto() {
    Projeto p;
    p.nome = QStringLiteral("bench");
    p.caminho = QDir(g_pasta->path()).canonicalPath();
    p.onde = QStringLiteral("local");
    return p;
}

// About 400 KB of Python in 10,000 lines.
QString arquivoGrande() {
    const QString caminho = projeto().caminho + QStringLiteral("/grande.py");
    if (!QFile::exists(caminho)) {
        QByteArray texto;
        for (int i = 0; i < 10'000; ++i)
            texto += QByteArray("def funcao_") + QByteArray::number(i) +
                     "(valor, outro=None):  # comentário de exemplo\n";
        texto.truncate(409'000);
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(texto);
    }
    return caminho;
}

// About `kb` KB of the same Python.
QString arquivoDe(int kb) {
    const QString caminho = projeto().caminho + QStringLiteral("/de-%1.py").arg(kb);
    if (!QFile::exists(caminho)) {
        QByteArray texto;
        for (int i = 0; texto.size() < kb * 1000; ++i)
            texto +=
                QByteArray("def funcao_") + QByteArray::number(i) + "(valor, outro=None):  # comentário\n";
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(texto);
    }
    return caminho;
}

EditorDeArquivo& editor() {
    if (!g_editor) {
        g_editor = std::make_unique<EditorDeArquivo>(projeto(), QStringLiteral("c"), [](QString) {});
        g_editor->resize(900, 700);
        g_editor->show();
    }
    return *g_editor;
}

// 50,000 short lines (350 KB, under the editor's cut): the most lines a file it opens whole
// can have in practice.
QString arquivoDe50MilLinhas() {
    const QString caminho = projeto().caminho + QStringLiteral("/linhas.py");
    if (!QFile::exists(caminho)) {
        QByteArray texto;
        for (int i = 0; i < 50'000; ++i)
            texto += "x = " + QByteArray::number(i % 100) + "\n";
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(texto);
    }
    return caminho;
}

void abrirArquivo(benchmark::State& estado, const QString& caminho) {
    for (auto _ : estado) {
        editor().limpar();
        QCoro::waitFor(editor().abrir(caminho));
        editor().codigo()->viewport()->repaint();
    }
}
void BM_AbrirArquivoDe400Kb(benchmark::State& estado) {
    abrirArquivo(estado, arquivoGrande());
}
BENCHMARK(BM_AbrirArquivoDe400Kb)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_AbrirArquivoDe50MilLinhas(benchmark::State& estado) {
    abrirArquivo(estado, arquivoDe50MilLinhas());
}
BENCHMARK(BM_AbrirArquivoDe50MilLinhas)->Unit(benchmark::kMillisecond)->Iterations(5);

void teclaNoArquivo(benchmark::State& estado, const QString& caminho) {
    if (editor().caminho() != caminho) {
        // Edits of an earlier figure are dropped, never asked about.
        editor().limpar();
        QCoro::waitFor(editor().abrir(caminho));
    }
    QPlainTextEdit* campo = editor().codigo();
    campo->moveCursor(QTextCursor::Start);
    for (auto _ : estado) {
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(campo, &tecla);
        QKeyEvent solta(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(campo, &solta);
        QApplication::processEvents();
        campo->viewport()->repaint();
    }
}
void BM_TeclaNoArquivoDe400Kb(benchmark::State& estado) {
    teclaNoArquivo(estado, arquivoGrande());
}
BENCHMARK(BM_TeclaNoArquivoDe400Kb)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_TeclaNoArquivoDe50MilLinhas(benchmark::State& estado) {
    teclaNoArquivo(estado, arquivoDe50MilLinhas());
}
BENCHMARK(BM_TeclaNoArquivoDe50MilLinhas)->Unit(benchmark::kMillisecond)->Iterations(200);

void rolarUmaPagina(benchmark::State& estado, const QString& caminho) {
    if (editor().caminho() != caminho) {
        // Edits of an earlier figure are dropped, never asked about.
        editor().limpar();
        QCoro::waitFor(editor().abrir(caminho));
    }
    QScrollBar* barra = editor().codigo()->verticalScrollBar();
    barra->setValue(0);
    for (auto _ : estado) {
        barra->setValue(
            barra->value() + barra->pageStep() >= barra->maximum() ? 0 : barra->value() + barra->pageStep());
        editor().codigo()->viewport()->repaint();
    }
}
void BM_RolarUmaPaginaDoArquivoDe400Kb(benchmark::State& estado) {
    rolarUmaPagina(estado, arquivoGrande());
}
BENCHMARK(BM_RolarUmaPaginaDoArquivoDe400Kb)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_RolarUmaPaginaDoArquivoDe50MilLinhas(benchmark::State& estado) {
    rolarUmaPagina(estado, arquivoDe50MilLinhas());
}
BENCHMARK(BM_RolarUmaPaginaDoArquivoDe50MilLinhas)->Unit(benchmark::kMillisecond)->Iterations(200);

// Colouring the whole text after an edit, for texts of 16 and 60 KB (longer ones are shown
// without colours): the highlighter runs off the interface thread; the figure is the longest
// single hold of the interface thread until the colours are drawn.
void BM_ColorirArquivo(benchmark::State& estado) {
    const QString caminho = arquivoDe(int(estado.range(0)));
    if (editor().caminho() != caminho) {
        // Edits of an earlier figure are dropped, never asked about.
        editor().limpar();
        QCoro::waitFor(editor().abrir(caminho));
    }
    for (auto _ : estado) {
        editor().codigo()->moveCursor(QTextCursor::Start);
        editor().codigo()->insertPlainText(QStringLiteral("# "));
        bool pronto = false;
        const QMetaObject::Connection c = QObject::connect(
            editor().controlador(), &ControladorDeCodigo::colorido, [&pronto] { pronto = true; });
        editor().controlador()->colorir();
        double maior = 0;
        QElapsedTimer total;
        total.start();
        while (!pronto && total.elapsed() < 30'000) {
            QElapsedTimer passo;
            passo.start();
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            editor().codigo()->viewport()->repaint();
            maior = std::max(maior, passo.nsecsElapsed() / 1e6);
        }
        QObject::disconnect(c);
        estado.SetIterationTime(maior / 1000.0);
        estado.counters["espera_total_ms"] = double(total.elapsed());
    }
}
BENCHMARK(BM_ColorirArquivo)->Arg(16)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    g_pasta = &pasta;
    qputenv("HOME", pasta.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    QCoro::waitFor(servicos::store().init());
    QCoro::waitFor(servicos::store().setContaLocal(QStringLiteral("eu")));
    QCoro::waitFor(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    tema::aplicar(tema::Modo::claro, 1.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_editor.reset();
    apoio::reiniciarBanco();
    return 0;
}
