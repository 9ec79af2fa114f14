// Test main of every test program: an offscreen QApplication, QStandardPaths test
// mode and a fresh temporary HOME (with XDG folders inside it), removed at the end.

#include "apoio/banco_de_teste.h"
#include "core/app_state/diagnosticos_da_raiz.h"
#include "core/app_state/idioma_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/terminal_e_projetos.h"
#include "core/git/git_nos_projetos.h"
#include "core/nucleo/processo.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "data/db.h"
#include "data/store_preferencias.h"
#include "plataforma/painel_da_sinapse.h"
#include "sinapses/mascote_desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does, before anything can set an activity tag or count a failure.
    diagnosticos_da_raiz::ligar();
    idioma_da_raiz::ligar();

    QTemporaryDir casa(QDir::tempPath() + QStringLiteral("/lumora-teste-XXXXXX"));
    if (!casa.isValid()) {
        std::fprintf(stderr, "não consegui criar a pasta temporária dos testes\n");
        return 2;
    }
    const QByteArray raiz = QFile::encodeName(casa.path());
    qputenv("HOME", raiz);
    qputenv("XDG_CONFIG_HOME", raiz + "/.config");
    qputenv("XDG_DATA_HOME", raiz + "/.local/share");
    qputenv("XDG_CACHE_HOME", raiz + "/.cache");
    qputenv("XDG_STATE_HOME", raiz + "/.local/state");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    QStandardPaths::setTestModeEnabled(true);
    // As the program does: what a test's processes leave behind stays under this one.
    nucleo::tornarColhedor();
    // As the program does: the projects wing gets the answers of git and of the network folders.
    git_nos_projetos::ligar();
    PastasEmRede::ligarAosProjetos(&servicos::pastasEmRede);
    terminal_e_projetos::ligar();

    // Started by a test as the desktop mascot's child: the program's mascot process, the
    // test program standing in for the executable.
    {
        QStringList argumentos;
        for (int i = 1; i < argc; ++i)
            argumentos << QString::fromLocal8Bit(argv[i]);
        if (const auto mascote = mascote_desktop::caminhoDoMascote(argumentos)) {
            PainelDaSinapse painel;
            painel.registrarCanal();
            [[maybe_unused]] auto emCurso = [](QString caminho, PainelDaSinapse* p) -> QCoro::Task<> {
                try {
                    co_await mascote_desktop::iniciarJanelaDoMascote(caminho, p,
                                                                     [] { QCoreApplication::exit(0); });
                } catch (...) {
                    std::fprintf(stderr, "[sinapse-mascote] falhou\n");
                    QCoreApplication::exit(1);
                }
            }(*mascote, &painel);
            return QApplication::exec();
        }
    }

    testing::InitGoogleMock(&argc, argv);
    const int resultado = RUN_ALL_TESTS();
    // A settings write a test started without waiting ends before the process does
    // (at most a few seconds), so its frame is not reported as a leak. Other released
    // work is not resumed: it may belong to a service a test has already taken down.
    QElapsedTimer espera;
    espera.start();
    while (Preferencias::gravacoesEmCurso() > 0 && espera.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A connection a late task opened ends while the application still runs: its thread
    // cannot be told to close once the application is gone.
    apoio::reiniciarBanco();
    // Worker threads end (and free their per-thread library state) before the process
    // does, so the leak checker never sees a thread caught half-way through its exit.
    QThreadPool::globalInstance()->waitForDone();
    return resultado;
}
