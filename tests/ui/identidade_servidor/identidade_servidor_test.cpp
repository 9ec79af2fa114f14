// The host-identity question on screen: its two forms, its rows as plain text, what each
// way of closing it answers, and the question put by a real connection to a loopback sshd
// (a first contact remembered on "Conectar e lembrar", a changed key refused and kept out).

#include "ui/identidade_servidor/identidade_servidor.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using identidade_servidor::DialogoDeIdentidade;

namespace {

// Keeps a copy of a capture under a fixed name for a person to look at. No result is checked, so a
// copy that fails does not fail the test.
void guardarParaVer(const QString& captura, const QString& nome) {
    const QString destino = u"/tmp/shots/s81/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/s81"_s);
    // QFile::copy refuses to overwrite, so without this the picture of an earlier run would stay.
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

// Each row holds a label named "valor", so the search goes first to the row and then inside it. A
// missing row gives a marker text, which makes the comparison fail with a readable message instead
// of crashing.
QString valorDa(QWidget* dialogo, const QString& linha) {
    QWidget* w = dialogo->findChild<QWidget*>(linha);
    if (!w) return u"<sem linha>"_s;
    return w->findChild<QLabel*>(u"valor"_s)->text();
}

// Host and fingerprint carry markup on purpose: a label that interpreted it would lose the tags,
// and the tests compare the text with them in place. The port is not 22, so a default written in
// its place would show.
DesafioDeIdentidade desafio(Reconhecimento r, std::optional<QString> guardada = std::nullopt) {
    return DesafioDeIdentidade{u"<b>srv</b>.exemplo"_s, 2222, u"ssh-ed25519"_s, u"SHA256:nova<i>x</i>"_s,
                               std::move(guardada), r};
}

class IdentidadeDoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        // The known keys are built again after the test store is opened, so that a key remembered
        // by an earlier test does not turn a first contact into a known server.
        partes_da_raiz::refazerChavesConhecidas();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(1000, 700);
        janela.show();
    }
    void TearDown() override {
        // The real-connection test installs a callback that holds this fixture. It is removed
        // before the terminals close, since the fixture and its window are about to be destroyed
        // and a later question would reach them.
        apoio::perguntasDosTerminais().identidade = nullptr;
        aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerChavesConhecidas();
        // The theme is shared by the whole process and some tests switch it to dark.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The dialog open over the window, once it shows.
    DialogoDeIdentidade* aberto() {
        DialogoDeIdentidade* d = nullptr;
        // The search is repeated while the event loop runs, because the dialog appears only when
        // the asking coroutine gets that far. After ten seconds the last search result is
        // returned, possibly null, so callers check it before use.
        apoio::girarAte([&] {
            d = janela.findChild<DialogoDeIdentidade*>();
            return d && d->isVisible();
        },
                        10'000);
        return d;
    }
    // Asks and closes the dialog with `fechar`; the answer.
    bool perguntar(DesafioDeIdentidade d, std::function<void(DialogoDeIdentidade*)> fechar) {
        // Empty means not answered yet, which a plain bool could not tell apart from a refusal.
        std::optional<bool> resposta;
        // A coroutine lambda reads its captures through the lambda object, so that object must
        // live as long as the task. Calling a temporary lambda here would leave the coroutine with
        // dangling captures after its first suspension.
        auto rodar = [&]() -> QCoro::Task<> {
            resposta = co_await identidade_servidor::perguntarIdentidade(&janela, d);
        };
        // The task starts running at once and comes back at its first suspension, with the
        // dialog's answer pending. It is held in a variable while the test plays the person's
        // part.
        QCoro::Task<> emCurso = rodar();
        DialogoDeIdentidade* dialogo = aberto();
        EXPECT_TRUE(dialogo);
        if (dialogo) fechar(dialogo);
        EXPECT_TRUE(apoio::girarAte([&] { return resposta.has_value(); }, 10'000));
        // A question left unanswered counts as trusted, the worse outcome, so that the cases
        // expecting a refusal also fail.
        return resposta.value_or(true);
    }
    // Parent of the dialogs that are asked for; aberto() finds them among its children.
    QWidget janela;
};

TEST_F(IdentidadeDoServidor, EachFormShowsItsTextsAndRowsAsPlainText) {
    // An earlier key is passed even here, so the missing "linha-era" row below proves that the
    // form follows the recognition and not the mere presence of a key.
    DialogoDeIdentidade novo(desafio(Reconhecimento::novo, u"SHA256:velha"_s));
    EXPECT_EQ(novo.findChild<QLabel*>(u"titulo"_s)->text(), u"Primeira vez neste servidor"_s);
    EXPECT_EQ(novo.findChild<QLabel*>(u"titulo"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(valorDa(&novo, u"linha-servidor"_s), u"<b>srv</b>.exemplo:2222"_s);
    EXPECT_EQ(novo.findChild<QWidget*>(u"linha-servidor"_s)->findChild<QLabel*>(u"valor"_s)->textFormat(),
              Qt::PlainText);
    EXPECT_EQ(valorDa(&novo, u"linha-tipo"_s), u"ssh-ed25519"_s);
    EXPECT_EQ(valorDa(&novo, u"linha-impressao"_s), u"SHA256:nova<i>x</i>"_s);
    EXPECT_FALSE(novo.findChild<QWidget*>(u"linha-era"_s)) << "a first contact has no earlier key";
    EXPECT_EQ(novo.botaoRecusar()->text(), u"Cancelar"_s);
    EXPECT_EQ(novo.botaoConfiar()->text(), u"Conectar e lembrar"_s);
    EXPECT_TRUE(novo.botaoRecusar()->isDefault()) << "a stray Enter never trusts";

    DialogoDeIdentidade trocado(desafio(Reconhecimento::trocado, u"SHA256:velha"_s));
    EXPECT_EQ(trocado.findChild<QLabel*>(u"titulo"_s)->text(), u"A identidade deste servidor mudou"_s);
    EXPECT_EQ(valorDa(&trocado, u"linha-era"_s), u"SHA256:velha"_s);
    // The search without a name takes the row's first label, its caption, which in this form reads
    // as the second half of a comparison with the earlier key.
    EXPECT_EQ(trocado.findChild<QWidget*>(u"linha-impressao"_s)->findChild<QLabel*>()->text(), u"Agora é"_s);
    EXPECT_EQ(trocado.botaoRecusar()->text(), u"Não conectar"_s);
    EXPECT_EQ(trocado.botaoConfiar()->text(), u"Eu reinstalei, confio"_s);
    EXPECT_TRUE(trocado.botaoRecusar()->isDefault());
    // The copy button puts the fingerprint on the clipboard as it is.
    QTest::mouseClick(trocado.findChild<QWidget*>(u"linha-impressao"_s)->findChild<QToolButton*>(u"copiar"_s),
                      Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"SHA256:nova<i>x</i>"_s);

    // The help line names the server's key file of the presented type.
    const std::pair<const char*, const char*> tipos[] = {{"ssh-ed25519", "ssh_host_ed25519_key.pub"},
                                                         {"rsa-sha2-512", "ssh_host_rsa_key.pub"},
                                                         {"ssh-rsa", "ssh_host_rsa_key.pub"},
                                                         {"ecdsa-sha2-nistp256", "ssh_host_ecdsa_key.pub"}};
    // Several algorithm names lead to one file: rsa-sha2-512 and ssh-rsa are signature names for
    // the same kind of RSA key, so both point to the RSA key file.
    for (const auto& [tipo, arquivo] : tipos) {
        DesafioDeIdentidade d = desafio(Reconhecimento::novo);
        d.tipo = QString::fromLatin1(tipo);
        DialogoDeIdentidade dialogo(d);
        EXPECT_TRUE(dialogo.findChild<QLabel*>(u"ajuda"_s)->text().endsWith(u"/etc/ssh/"_s + QString::fromLatin1(arquivo)))
            << tipo;
    }
}

TEST_F(IdentidadeDoServidor, OnlyTheTrustButtonTrusts) {
    // Each row pairs one way of closing with the answer it must give. Enter belongs to the
    // refusals because the refusing button is the default one, and closing the window counts as
    // refusing too.
    const struct {
        const char* caso;
        Reconhecimento r;
        std::function<void(DialogoDeIdentidade*)> fechar;
        bool resposta;
    } casos[] = {
        {"new, remember", Reconhecimento::novo, [](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoConfiar(), Qt::LeftButton); }, true},
        {"new, cancel", Reconhecimento::novo, [](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton); }, false},
        {"new, Escape", Reconhecimento::novo, [](DialogoDeIdentidade* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
        {"new, Enter", Reconhecimento::novo, [](DialogoDeIdentidade* d) { QTest::keyClick(d, Qt::Key_Return); }, false},
        {"changed, reinstalled", Reconhecimento::trocado, [](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoConfiar(), Qt::LeftButton); }, true},
        {"changed, do not connect", Reconhecimento::trocado, [](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton); }, false},
        {"changed, closed", Reconhecimento::trocado, [](DialogoDeIdentidade* d) { d->close(); }, false},
    };
    // The earlier key is passed in each row, and the new form has to ignore it.
    for (const auto& c : casos)
        EXPECT_EQ(perguntar(desafio(c.r, u"SHA256:velha"_s), c.fechar), c.resposta) << c.caso;
    // No window to ask over: a first contact passes, a changed identity does not.
    EXPECT_TRUE(aguardar(identidade_servidor::perguntarIdentidade(nullptr, desafio(Reconhecimento::novo))));
    EXPECT_FALSE(aguardar(identidade_servidor::perguntarIdentidade(nullptr, desafio(Reconhecimento::trocado))));
}

TEST_F(IdentidadeDoServidor, ARealConnectionAsksAndAChangedKeyNeverPassesSilently) {
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar());
    // Puts the real dialog behind the question a terminal asks, so that the connection waits on
    // the person's choice exactly as it does on screen.
    apoio::perguntasDosTerminais().identidade = [this](DesafioDeIdentidade d) {
        return identidade_servidor::perguntarIdentidade(&janela, std::move(d));
    };
    const Servidor s{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};
    const std::shared_ptr<Terminal> t = servicos::terminais().de(u"c1"_s);
    // Connects in the background, lets the given function close the question and tells whether the
    // connection was made. It expects a question, so a connection to a known server has to go
    // straight through t->conectar, as further down.
    auto conectar = [&](std::function<void(DialogoDeIdentidade*)> fechar) {
        std::optional<bool> conectou;
        auto rodar = [&]() -> QCoro::Task<> {
            // A refused or failed connection ends in an exception. It is turned into false inside
            // the coroutine, so the wait below has a result in both cases.
            try {
                co_await t->conectar(s, OpcoesDeConexao{});
                conectou = true;
            } catch (...) {
                conectou = false;
            }
        };
        QCoro::Task<> emCurso = rodar();
        DialogoDeIdentidade* d = aberto();
        EXPECT_TRUE(d);
        if (d) fechar(d);
        // The limit is longer than for the dialog alone, as a whole SSH connection to a real
        // server process follows the answer.
        EXPECT_TRUE(apoio::girarAte([&] { return conectou.has_value(); }, 60'000));
        return conectou.value_or(false);
    };
    // A first contact refused stores nothing and does not connect.
    EXPECT_FALSE(conectar([](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton); }));
    // Keys are kept by host, port and key type together, so a lookup has to give all three.
    EXPECT_FALSE(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s));
    // Remembered on "Conectar e lembrar".
    EXPECT_TRUE(conectar([](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoConfiar(), Qt::LeftButton); }));
    const std::optional<QString> guardada =
        servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s);
    ASSERT_TRUE(guardada);
    // Known now: connects without a question.
    aguardar(t->conectar(s, OpcoesDeConexao{}));
    EXPECT_TRUE(t->conectado());
    // No question was asked this time, and the dialogs closed earlier are no longer among the
    // window's children.
    EXPECT_FALSE(janela.findChild<DialogoDeIdentidade*>());

    // The server's key changes: the question shows both keys; "Não conectar" keeps the old one.
    aguardar(t->desconectar());
    sshd.parar();
    // The key is changed while the server is stopped, so the next start presents the new one. The
    // server details and the remembered key both use the first port, so the steps below count on
    // the restarted sshd keeping it.
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    QString era, agora;
    EXPECT_FALSE(conectar([&](DialogoDeIdentidade* d) {
        // The rows are read before the click, as the dialog is closed by the time conectar
        // returns.
        era = valorDa(d, u"linha-era"_s);
        agora = valorDa(d, u"linha-impressao"_s);
        QTest::mouseClick(d->botaoRecusar(), Qt::LeftButton);
    }));
    EXPECT_EQ(era, *guardada);
    EXPECT_NE(agora, *guardada);
    EXPECT_TRUE(agora.startsWith(u"SHA256:"_s));
    // The terminal keeps the kind of failure as well as its text, so a refused identity can be
    // told from other connection failures.
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_TRUE(t->falha.startsWith(u"A identidade de 127.0.0.1 mudou desde a última vez."_s)) << t->falha.toStdString();
    EXPECT_EQ(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s), guardada);
    // Closed without a button: refused as well.
    EXPECT_FALSE(conectar([](DialogoDeIdentidade* d) { QTest::keyClick(d, Qt::Key_Escape); }));
    EXPECT_EQ(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s), guardada);
    // The person confirms the reinstall: the new key replaces the old one.
    EXPECT_TRUE(conectar([](DialogoDeIdentidade* d) { QTest::mouseClick(d->botaoConfiar(), Qt::LeftButton); }));
    // The comparison uses the text read from the dialog, so the key stored is the very one the
    // person was shown.
    EXPECT_EQ(servicos::chavesConhecidas().guardada(u"127.0.0.1"_s, sshd.porta(), u"ssh-ed25519"_s),
              std::optional<QString>(agora));
}

// The prompt opens at a size that shows everything a person checks: the fingerprint and the
// hint of how to check it, without scrolling, in both forms and in a long language.
TEST_F(IdentidadeDoServidor, ItOpensTallEnoughForTheFingerprintAndTheHint) {
    for (const char* codigo : {"pt", "en", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            for (const Reconhecimento r : {Reconhecimento::novo, Reconhecimento::trocado}) {
                SCOPED_TRACE(std::string(codigo) + (escuro ? " dark " : " light ") +
                             (r == Reconhecimento::novo ? "new" : "changed"));
                // Host and fingerprints have realistic lengths, because the height the dialog
                // needs depends on how their text wraps.
                DesafioDeIdentidade d{u"servidor-de-producao.exemplo.com.br"_s,
                                      22,
                                      u"ssh-ed25519"_s,
                                      u"SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s"_s,
                                      u"SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"_s,
                                      r};
                // The checks run inside the closing function, while the dialog is open at the size
                // it chose by itself. An ASSERT that fails here leaves only this function: the
                // dialog then stays open, and perguntar reports the missing answer after its ten
                // seconds.
                const bool confiou = perguntar(d, [&](DialogoDeIdentidade* dialogo) {
                    // The condition is never true, so this just runs the event loop for 50 ms and
                    // lets the layout settle before anything is measured.
                    apoio::girarAte([] { return false; }, 50);
                    EXPECT_GE(dialogo->height(), 300);
                    auto* rolagem = dialogo->findChild<QScrollArea*>();
                    ASSERT_TRUE(rolagem);
                    // A maximum of zero means the whole content fits and there is nothing to
                    // scroll.
                    EXPECT_EQ(rolagem->verticalScrollBar()->maximum(), 0) << "the content scrolls";
                    for (const char* parte : {"linha-impressao", "ajuda"}) {
                        auto* w = dialogo->findChild<QWidget*>(QString::fromLatin1(parte));
                        ASSERT_TRUE(w) << parte;
                        // The widget's rectangle is moved into the viewport's coordinates, so that
                        // it can be compared with the area in sight; the check below asks for all
                        // of it, not a part.
                        const QRect onde(w->mapTo(rolagem->viewport(), QPoint(0, 0)), w->size());
                        EXPECT_TRUE(rolagem->viewport()->rect().contains(onde))
                            << parte << " is out of sight";
                    }
                    // Japanese goes through the same checks, and only its picture is left out.
                    if (QString::fromLatin1(codigo) != u"ja"_s) {
                        const QString nome = u"identidade-ao-abrir-"_s + QString::fromLatin1(codigo) +
                                             (r == Reconhecimento::novo ? u"-novo-"_s : u"-trocado-"_s) +
                                             (escuro ? u"escuro"_s : u"claro"_s);
                        guardarParaVer(apoio::salvarCaptura(dialogo, nome), nome);
                    }
                    QTest::mouseClick(dialogo->botaoRecusar(), Qt::LeftButton);
                });
                EXPECT_FALSE(confiou);
            }
        }
    }
    // The loop ends in Japanese, and the language would otherwise carry over to the tests that
    // follow.
    apoio::refazerIdioma();
}

TEST_F(IdentidadeDoServidor, WhatAPersonSees) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString tom = escuro ? u"escuro"_s : u"claro"_s;
        for (const Reconhecimento r : {Reconhecimento::novo, Reconhecimento::trocado}) {
            DesafioDeIdentidade d{u"servidor-de-producao.exemplo.com.br"_s, 22, u"ssh-ed25519"_s,
                                  u"SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s"_s,
                                  u"SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"_s, r};
            const QString nome = (r == Reconhecimento::novo ? u"identidade-novo-"_s : u"identidade-trocado-"_s) + tom;
            DialogoDeIdentidade dialogo(d);
            // The width is fixed and the height is the one the dialog asks for, so the captures
            // are comparable across themes and forms.
            dialogo.resize(580, dialogo.sizeHint().height());
            dialogo.show();
            apoio::girarAte([] { return false; }, 100);
            // The helper lists texts that are cut off; the list must be empty, and its items are
            // printed on failure.
            EXPECT_TRUE(apoio::cortados(&dialogo).isEmpty()) << apoio::cortados(&dialogo).join(u", "_s).toStdString();
            // Nothing inside the scrolling content is wider than what shows of it.
            auto* rolagem = dialogo.findChild<QScrollArea*>();
            ASSERT_TRUE(rolagem);
            // Content that needs more width than the viewport has would be cut at the side or call
            // for sideways scrolling.
            EXPECT_LE(rolagem->widget()->minimumSizeHint().width(), rolagem->viewport()->width()) << nome.toStdString();
            guardarParaVer(apoio::salvarCaptura(&dialogo, nome), nome);
        }
    }
}

} // namespace
