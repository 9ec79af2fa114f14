// The cloud terminal page and the account guard around it, against the loopback stand-in
// of the account server's terminal WebSocket and the test clock: the status line through a
// session's states, what is typed going out, a window resize reaching the server once it
// has held still for 150 ms, closing the page during a reconnection wait, and an account
// change (the local account alone) replacing the session by its notice for good.

#include "ui/terminal_view/terminal_nuvem.h"
#include "ui/terminal_view/sessao_ssh_da_conta.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/terminal_na_nuvem_simulado.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/terminal/nuvem_terminal.h"
#include "data/store.h"
#include "ui/base/tamanho_estavel.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QApplication>
#include <QFontMetricsF>

#include <cmath>
#include <QToolButton>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;
using terminal_view::NuvemTerminalPage;
using terminal_view::ParDaConta;
using terminal_view::SessaoSshDaConta;

namespace {

// Takes a capture of the widget and leaves a copy in one folder under the given name, to be looked
// at by eye. The copying asserts nothing, so a test's outcome does not hang on it.
void guardarParaVer(QWidget* w, const QString& nome) {
    const QString captura = apoio::salvarCaptura(w, nome);
    const QString destino = u"/tmp/shots/c83/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/c83"_s);
    // QFile::copy does not overwrite, so a picture with this name from an earlier run has to go
    // first or it would stay in place of the new one.
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

// Gathers the frames of every connection in order, so a size sent again after a reconnection would
// count too. A frame is picked by containing the quoted word, without being parsed.
QStringList tamanhos(const apoio::TerminalNaNuvemSimulado& nuvem) {
    QStringList r;
    for (const auto& c : nuvem.conexoes())
        for (const QString& q : c.quadros)
            if (q.contains(u"\"tamanho\""_s)) r << q;
    return r;
}

// Two kinds of time meet here: frames travel on the real event loop, which girarAte turns, while
// the page's delays move when a test calls avancar. A test waits for a frame with the first and
// for a delay with the second.
class NuvemTerminalTela : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        // Installed before any page exists, so the delays a page starts are counted on this clock.
        relogio = &relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        // The page is destroyed and the loop turned before the clock is uninstalled, so what the
        // closing leaves for later still runs with the clock it started on.
        pagina.reset();
        // A session closed while it opened resumes its opening on the next turn of the loop.
        girarAte([] { return false; }, 20);
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The reference lasts until the next call or a reset of `pagina`. On a second call the new
    // page is built before the assignment destroys the old one, so both exist for a moment. The
    // title carries tags so that a test can tell plain text from rich text.
    NuvemTerminalPage& abrir(QSize tamanho = {900, 600}) {
        pagina = std::make_unique<NuvemTerminalPage>(nuvem.base(), u"chave-da-conta"_s, u"ssh-abc"_s,
                                                     u"ana@<b>vps</b>"_s);
        pagina->resize(tamanho);
        pagina->show();
        return *pagina;
    }
    // True once there are exactly `conexoes` connections and the newest has received a frame. The
    // size is compared first, which keeps last() from being called on an empty list.
    bool credenciaisChegaram(int conexoes = 1) const {
        return nuvem.conexoes().size() == conexoes && !nuvem.conexoes().last().quadros.isEmpty();
    }

    // Not owned: valid between SetUp and TearDown.
    relogio::RelogioManual* relogio = nullptr;
    apoio::TerminalNaNuvemSimulado nuvem;
    std::unique_ptr<NuvemTerminalPage> pagina;
};

TEST_F(NuvemTerminalTela, StatusFollowsTheSessionAndTypingGoesOut) {
    NuvemTerminalPage& p = abrir();
    EXPECT_EQ(p.status(), u"Anexando..."_s);
    EXPECT_FALSE(p.botaoTentarDeNovo()->isVisibleTo(&p));
    // The title is outside text: shown as written.
    auto* titulo = p.findChild<QLabel*>(u"titulo"_s);
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), u"ana@<b>vps</b>"_s);
    EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
    auto* faixa = p.findChild<QLabel*>(u"faixa-da-nuvem"_s);
    ASSERT_NE(faixa, nullptr);
    EXPECT_TRUE(faixa->text().startsWith(u"Esta sessão vive no servidor."_s));
    ASSERT_TRUE(girarAte([&] { return credenciaisChegaram(); }));

    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"ana@vps:~$ \"}"_s);
    ASSERT_TRUE(girarAte([&] { return p.status() == u"Sessão na nuvem"; }));
    // The status changes when the frame arrives, but the text is handed to the screen on a delay,
    // so the clock has to move before it is read.
    relogio->avancar(EntregaAoTerminal::intervaloMs);
    EXPECT_TRUE(p.tela()->toPlainText().contains(u"ana@vps:~$"_s));

    p.tela()->setFocus();
    QTest::keyClicks(p.tela(), u"ls"_s);
    QTest::keyClick(p.tela(), Qt::Key_Return);
    QTest::keyClick(p.tela(), Qt::Key_Tab);
    QTest::keyClick(p.tela(), Qt::Key_C, Qt::ControlModifier);
    // Six frames are the one sent on opening and one for each of the five keys: l, s, Enter, Tab
    // and Control+C.
    ASSERT_TRUE(girarAte([&] { return nuvem.conexoes()[0].quadros.size() >= 6; }));
    QStringList digitado;
    for (const QString& q : nuvem.conexoes()[0].quadros.mid(1)) {
        const Json m = json::ler(q);
        if (m["tipo"] == "entrada") digitado << json::qs(m["dados"]);
    }
    // Tab has to go out as a character instead of moving the focus, and Control+C as character 3.
    EXPECT_EQ(digitado, (QStringList{u"l"_s, u"s"_s, u"\r"_s, u"\t"_s, QString(QChar(3))}));

    nuvem.enviar(u"{\"tipo\":\"erro\",\"texto\":\"sessão encerrada no servidor\"}"_s);
    ASSERT_TRUE(girarAte([&] { return p.status() == u"Caiu — tentando de novo"; }));
    EXPECT_TRUE(p.tela()->toPlainText().contains(u"sessão encerrada no servidor"_s));
    guardarParaVer(&p, u"nuvem_terminal_caiu_claro"_s);
}

TEST_F(NuvemTerminalTela, AResizeReachesTheServerOnceItHeldStill) {
    NuvemTerminalPage& p = abrir();
    ASSERT_TRUE(girarAte([&] { return credenciaisChegaram(); }));
    // The first layout fitted the emulator before the channel was open: nothing went out.
    const QSize antes = p.tela()->celulasQueCabem();
    EXPECT_EQ(p.nuvem().emulador().colunas(), antes.width());
    EXPECT_TRUE(tamanhos(nuvem).isEmpty());

    // A window being dragged: many sizes within 150 ms of each other.
    for (int w = 700; w <= 760; w += 20) {
        // Four widths, 700 to 760, with 60 ms after each: 240 ms in all. A wait that did not start
        // again at each resize would have run out during the drag.
        p.resize(w, 480);
        QCoreApplication::processEvents();
        relogio->avancar(60);
    }
    p.resize(640, 420);
    QCoreApplication::processEvents();
    // The last resize starts the wait afresh, so 149 ms must still send nothing and the one after
    // it completes the 150.
    relogio->avancar(149);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tamanhos(nuvem).isEmpty());
    relogio->avancar(1);
    ASSERT_TRUE(girarAte([&] { return tamanhos(nuvem).size() == 1; }));
    const QSize depois = p.tela()->celulasQueCabem();
    // Without a real difference in cells, the comparison below could pass with the size from
    // before the drag.
    EXPECT_NE(depois, antes);
    EXPECT_EQ(json::ler(tamanhos(nuvem)[0]),
              (Json{{"tipo", "tamanho"}, {"cols", depois.width()}, {"rows", depois.height()}}));
    // A further second brings no second message: the sizes passed through during the drag were
    // dropped, not queued.
    relogio->avancar(1'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(tamanhos(nuvem).size(), 1);
}

TEST_F(NuvemTerminalTela, ClosingThePageDuringAWaitStopsTheAttempts) {
    nuvem.recusarAberturas();
    NuvemTerminalPage& p = abrir();
    ASSERT_TRUE(girarAte([&] { return p.status() == u"Caiu — tentando de novo"; }));
    ASSERT_TRUE(p.nuvem().reconexaoAgendada());
    // Taken while the page is alive, since `p` dangles after the reset. It turns null when the
    // session is destroyed, which shows that the page takes the session with it.
    QPointer<NuvemTerminal> sessao(&p.nuvem());
    pagina.reset();
    EXPECT_TRUE(sessao.isNull());
    // A reconnection wait that outlived the page would still be counted here.
    EXPECT_EQ(relogio->pendentes(), 0);
}

TEST_F(NuvemTerminalTela, ARefusedSessionOffersToTryAgain) {
    // Set before the page opens, so the very first attempt is met with an error and a closed
    // channel, before any output.
    nuvem.aoPrimeiro = [](QWebSocket* ws, const QString&) {
        ws->sendTextMessage(u"{\"tipo\":\"erro\",\"texto\":\"conexão desconhecida\"}"_s);
        ws->close();
    };
    NuvemTerminalPage& p = abrir();
    // Starts at 1 because the last refusal is followed by no wait. With a limit of 3, the clock
    // would be advanced twice, and the third refusal would end the attempts.
    for (int i = 1; i < NuvemTerminal::recusasAteDesistir; ++i) {
        ASSERT_TRUE(girarAte([&] { return p.nuvem().reconexaoAgendada(); }));
        relogio->avancar(2'000);
    }
    ASSERT_TRUE(girarAte([&] { return p.status() == u"A nuvem recusou a sessão"; }));
    EXPECT_TRUE(p.botaoTentarDeNovo()->isVisible());
    relogio->avancar(EntregaAoTerminal::intervaloMs);
    guardarParaVer(&p, u"nuvem_terminal_recusada_claro"_s);
    QTest::mouseClick(p.botaoTentarDeNovo(), Qt::LeftButton);
    // One connection more than the limit: the click opened it, as the attempts had stopped by
    // themselves.
    ASSERT_TRUE(girarAte([&] { return nuvem.conexoes().size() == NuvemTerminal::recusasAteDesistir + 1; }));
}

// The session's output is drawn as the local terminal draws it: its colours, bold,
// underline and inverse, a block cursor where the shell has it once the session is attached,
// and a selection that stays while more output arrives.
TEST_F(NuvemTerminalTela, TheScreenDrawsTheSessionsColoursAndItsCursor) {
    NuvemTerminalPage& p = abrir();
    QApplication::setActiveWindow(&p);
    ASSERT_TRUE(girarAte([&] { return credenciaisChegaram(); }));
    EXPECT_FALSE(p.tela()->cursorNaTela()) << "no cursor before the session is attached";
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"\\u001b[31mvermelho\\u001b[0m \\u001b[1;4mforte\\u001b[0m "
                 u"\\u001b[7minverso\\u001b[0m <b>x</b>\\r\\nana@vps:~$ \"}"_s);
    ASSERT_TRUE(girarAte([&] { return p.status() == u"Sessão na nuvem"; }));
    relogio->avancar(EntregaAoTerminal::intervaloMs);
    terminal_view::TelaDaNuvem* tela = p.tela();
    ASSERT_EQ(tela->toPlainText(), u"vermelho forte inverso <b>x</b>\nana@vps:~$"_s);
    auto formatoEm = [&](const QString& trecho) {
        QTextCursor c(tela->document());
        // charFormat() describes the character before the cursor, so one past the start reads the
        // first letter of `trecho`. Offsets in the plain text match document positions because a
        // line break counts as one in both.
        c.setPosition(int(tela->toPlainText().indexOf(trecho)) + 1);
        return c.charFormat();
    };
    // Colour 31 in the output is index 1 of the palette, counted from 30.
    const QColor vermelho = *terminal_view::TelaDoEmulador::corNaTela({CorDoTerminal::Tipo::indice, 1, 0}, false);
    EXPECT_EQ(formatoEm(u"vermelho"_s).foreground().color(), vermelho);
    EXPECT_EQ(formatoEm(u"forte"_s).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatoEm(u"forte"_s).fontUnderline());
    // Inverse swaps the default pair: the letters take the screen's light background and the cell
    // takes the dark text colour.
    EXPECT_EQ(formatoEm(u"inverso"_s).foreground().color(), QColor(0xfa, 0xfa, 0xfa));
    EXPECT_EQ(formatoEm(u"inverso"_s).background().color(), QColor(0x1f, 0x29, 0x37));
    // Text in the default colour carries none of its own, so it is drawn with the palette's.
    EXPECT_FALSE(formatoEm(u"<b>"_s).hasProperty(QTextFormat::ForegroundBrush));

    // The block cursor after the prompt, filled while the screen has the focus.
    ASSERT_TRUE(tela->cursorNaTela());
    // Row and column count from zero: the second line, after the 11 characters of the prompt with
    // its final blank.
    EXPECT_EQ(*tela->cursorNaTela(), (std::pair{1, 11}));
    ASSERT_TRUE(girarAte([&] { return tela->hasFocus(); }, 5'000));
    // The viewport is grabbed, not the whole widget, because cursorRect() gives viewport
    // coordinates, which then serve as pixel positions.
    const QImage imagem = tela->viewport()->grab().toImage();
    QTextCursor fim(tela->document());
    fim.movePosition(QTextCursor::End);
    // The line ends at column 10 ("ana@vps:~$", its last blank dropped); the shell's cursor
    // is one cell further, at column 11.
    const QRect fimDaLinha = tela->cursorRect(fim);
    const int celula = int(std::lround(QFontMetricsF(tela->font()).horizontalAdvance(u'M')));
    const int x = fimDaLinha.left() + celula;
    // `x` is the left edge of column 11, so half a cell either way lands in the middle of columns
    // 11 and 10, clear of the edges.
    EXPECT_EQ(imagem.pixelColor(x + celula / 2, fimDaLinha.center().y()), QColor(0x1f, 0x29, 0x37)) << "the block cursor";
    EXPECT_EQ(imagem.pixelColor(x - celula / 2, fimDaLinha.center().y()), QColor(0xfa, 0xfa, 0xfa)) << "the blank before it";
    EXPECT_EQ(imagem.pixelColor(x + celula + celula / 2, fimDaLinha.center().y()), QColor(0xfa, 0xfa, 0xfa)) << "after it";
    // Red ink where "vermelho" is drawn.
    QTextCursor v(tela->document());
    v.setPosition(0);
    const QRect inicio = tela->cursorRect(v);
    bool tinta = false;
    // Looks for one clearly red pixel in the first 60 columns of pixels. Limits are used instead
    // of the exact colour because smoothed letter edges blend with the background.
    for (int x = inicio.left(); x < inicio.left() + 60 && !tinta; ++x)
        for (int y = inicio.top(); y <= inicio.bottom() && !tinta; ++y) {
            const QColor px = imagem.pixelColor(x, y);
            tinta = px.red() > 150 && px.green() < 110 && px.blue() < 110;
        }
    EXPECT_TRUE(tinta) << "the red text is drawn red";

    // A selection stays while the session writes more.
    QTextCursor s(tela->document());
    s.setPosition(0);
    s.setPosition(8, QTextCursor::KeepAnchor);
    tela->setTextCursor(s);
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"ls\\r\\napp  logs\\r\\nana@vps:~$ \"}"_s);
    // The clock moves inside the condition because the frame can arrive at any turn, and its
    // delivery delay starts after that.
    ASSERT_TRUE(girarAte([&] {
        relogio->avancar(EntregaAoTerminal::intervaloMs);
        return tela->toPlainText().contains(u"app  logs"_s);
    }, 5'000));
    EXPECT_EQ(tela->textoSelecionado(), u"vermelho"_s);
    // "ls" completes row 1 and the listing fills row 2, so the new prompt is on row 3.
    EXPECT_EQ(*tela->cursorNaTela(), (std::pair{3, 11}));
    guardarParaVer(&p, u"nuvem_terminal_cores_claro"_s);
}

TEST_F(NuvemTerminalTela, LooksRightInBothThemes) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        NuvemTerminalPage& p = abrir({900, 600});
        ASSERT_TRUE(girarAte([&] { return credenciaisChegaram(escuro ? 2 : 1); }));
        nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"Last login: Sun Dec 20 08:00\\r\\nana@vps:~$ ls\\r\\n"
                     u"app  logs  notas.txt\\r\\nana@vps:~$ \"}"_s);
        ASSERT_TRUE(girarAte([&] { return p.status() == u"Sessão na nuvem"; }));
        relogio->avancar(EntregaAoTerminal::intervaloMs);
        const QColor fundo = p.tela()->grab().toImage().pixelColor(p.tela()->width() - 4, p.tela()->height() - 4);
        EXPECT_EQ(fundo, escuro ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xfa, 0xfa, 0xfa));
        EXPECT_TRUE(apoio::cortados(&p).isEmpty()) << apoio::cortados(&p).join(u", "_s).toStdString();
        guardarParaVer(&p, escuro ? u"nuvem_terminal_escuro"_s : u"nuvem_terminal_claro"_s);
        p.resize(480, 520);
        QCoreApplication::processEvents();
        guardarParaVer(&p, escuro ? u"nuvem_terminal_estreito_escuro"_s : u"nuvem_terminal_estreito_claro"_s);
    }
}

// ---- The account guard

class GuardaDaConta : public NuvemTerminalTela {
protected:
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    // The guard reads this through a callback, so a test changes the account by assigning here and
    // then emitting a signal of `sessao`.
    ParDaConta agora;
    std::unique_ptr<SessaoSshDaConta> guarda;
    QPointer<NuvemTerminalPage> dentro;

    // The guard and its page go first, since the page still uses the server and clock that the
    // base class takes down.
    void TearDown() override {
        guarda.reset();
        girarAte([] { return false; }, 20);
        NuvemTerminalTela::TearDown();
    }
    SessaoSshDaConta& guardar(ParDaConta capturada) {
        auto* p = new NuvemTerminalPage(nuvem.base(), u"chave-da-conta"_s, u"ssh-abc"_s, u"ana@vps"_s);
        // Set before the guard is built: when the accounts already differ, the page is gone by the
        // time `guardar` returns, and `p` could no longer be used.
        dentro = p;
        guarda = std::make_unique<SessaoSshDaConta>(sessao, [this] { return agora; }, std::move(capturada), p);
        guarda->resize(900, 600);
        guarda->show();
        return *guarda;
    }
};

TEST_F(GuardaDaConta, ALocalAccountChangeAloneEndsTheSessionForGood) {
    agora = ParDaConta{u"conta-1"_s, u"eu"_s};
    SessaoSshDaConta& g = guardar(agora);
    EXPECT_TRUE(g.ativa());
    ASSERT_TRUE(girarAte([&] { return credenciaisChegaram(); }));
    // The server side may delete its socket after the close, so the wait further down accepts a
    // null pointer as well as an unconnected state.
    QPointer<QWebSocket> doServidor = nuvem.conexoes()[0].ws;
    // A notification with nothing changed keeps the session.
    Q_EMIT sessao.mudou();
    EXPECT_TRUE(g.ativa());
    EXPECT_FALSE(dentro.isNull());

    // The signed-in id stays "conta-1"; the local account is the one half of the pair that
    // differs.
    agora.contaLocal = u"outra"_s;
    Q_EMIT sessao.donoMudou(u"outra"_s);
    // No turn of the loop comes between the signal and these checks: the page has to be gone by
    // the time the emit returns.
    EXPECT_FALSE(g.ativa());
    EXPECT_TRUE(dentro.isNull());
    EXPECT_EQ(g.sessao(), nullptr);
    auto* texto = g.findChild<QLabel*>(u"texto"_s);
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->text(), u"A conta mudou durante a conexão. Conecte novamente."_s);
    ASSERT_NE(g.botaoVoltar(), nullptr);
    EXPECT_EQ(g.botaoVoltar()->text(), u"Voltar"_s);
    // The session ended with it: the server sees the channel close.
    ASSERT_TRUE(girarAte([&] { return !doServidor || doServidor->state() == QAbstractSocket::UnconnectedState; }));
    guardarParaVer(&g, u"sessao_conta_mudou_claro"_s);

    // Back to the same account: the notice stays.
    agora.contaLocal = u"eu"_s;
    Q_EMIT sessao.mudou();
    EXPECT_FALSE(g.ativa());
    QSignalSpy voltou(&g, &SessaoSshDaConta::voltar);
    QTest::mouseClick(g.botaoVoltar(), Qt::LeftButton);
    EXPECT_EQ(voltou.count(), 1);
}

TEST_F(GuardaDaConta, AnAccountAlreadyDifferentShowsTheNoticeAtOnce) {
    // The captured pair has a signed-in id and the present one has none, while the local account
    // is equal: a difference in this half is enough too.
    agora = ParDaConta{std::nullopt, u"eu"_s};
    SessaoSshDaConta& g = guardar(ParDaConta{u"conta-1"_s, u"eu"_s});
    EXPECT_FALSE(g.ativa());
    EXPECT_TRUE(dentro.isNull());
    // Gives a connection that might have begun time to show itself before the check that no frame
    // came.
    girarAte([] { return false; }, 50);
    // The session never reached the server.
    EXPECT_TRUE(nuvem.conexoes().isEmpty() || nuvem.conexoes()[0].quadros.isEmpty());
    tema::aplicar(tema::Modo::escuro, 1.0);
    guarda.reset();
    SessaoSshDaConta& escura = guardar(ParDaConta{u"conta-1"_s, u"eu"_s});
    guardarParaVer(&escura, u"sessao_conta_mudou_escuro"_s);
}

TEST(ParDaContaAgora, TakesTheSignedInIdAndTheLocalAccount) {
    apoio::abrirStoreDeTeste();
    // Waited for, because the pair is read from the store right after.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"ana@exemplo"_s)));
    const ParDaConta par = terminal_view::parDaConta(servicos::sessaoDaConta());
    EXPECT_EQ(par.conta, std::nullopt);
    EXPECT_EQ(par.contaLocal, servicos::store().contaLocal());
    EXPECT_FALSE(par.contaLocal.isEmpty());
}

} // namespace
