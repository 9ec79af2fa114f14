/*
 * Drives the phone-bridge card against a real PonteDoPc on loopback and compares what the widgets
 * show with the state of the bridge. CartaoDoCelular builds bridge, window, card and phone side in
 * SetUp; its tests click widgets found by object name, then poll with qWaitFor, because the bridge
 * works in coroutines and the card catches up later. Plain tests cover the time texts and the QR
 * drawing without a bridge. The last two tests repeat the main steps inside the full local AI
 * page, where a change replaces the card, so widgets are looked up again after it.
 */
#include "ui/ia_local/ponte_pc_cartao.h"
#include "apoio/idioma_de_teste.h"

#include "pagina_ia_local_fixture.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The computer's real bridge on loopback with the engine stand-in, the card in a shown window,
// and a phone bridge with an in-memory secret store to pair from.
class CartaoDoCelular : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::refazerIdioma();
        AvisoNoTopo::esconderAvisos();
        ASSERT_TRUE(pasta.isValid());
        // The first two callbacks are inert; only the third matters here, handing the bridge the
        // current view of the simulated engine whenever it asks.
        ponte = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                            []() -> QCoro::Task<Json> { co_return Json::object(); },
                                            [this] { return motor.visao(); });
        // Set before carregar and before any switch is clicked, so the bridge never opens a port
        // beyond loopback. The port is not known in advance: tests read it from portaEmUso.
        ponte->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(ponte->carregar(pasta.path()));
        janela = std::make_unique<QWidget>();
        janela->resize(560, 820);
        auto* l = new QVBoxLayout(janela.get());
        // The lambda reads iaLigada at the moment of the call, so a test can flip the flag later.
        // Nothing signals that change: the card shows it only after a rebuild.
        cartao = new CartaoUsarNoCelular(*ponte, [this] { return iaLigada; });
        l->addWidget(cartao);
        l->addStretch(1);
        janela->show();
        // The account name conta-1 becomes part of the key under which the phone's private key is
        // stored; the pairing test reads the vault with that same suffix.
        celular = std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
    }
    void TearDown() override {
        // The phone goes first, then the window, because the card in it refers to *ponte. The
        // bridge is destroyed last, after its sessions have drained to zero, so no session
        // outlives it.
        if (celular) apoio::aguardar(celular->encerrar());
        celular.reset();
        janela.reset();
        apoio::aguardar(ponte->encerrar());
        apoio::girarAte([&] { return ponte->sessoesAtivas() == 0; }, 10'000);
        ponte.reset();
        AvisoNoTopo::esconderAvisos();
        // Theme and language are global to the process, so they are put back here for the next
        // test, even when this one stopped in the middle of a dark capture.
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerIdioma();
    }
    // Searches the whole tree below the window and gives nullptr when no child has that name and
    // type. The tests use that null to prove a section is absent.
    template <typename T = QWidget> T* achar(const QString& chave) const {
        return janela->findChild<T*>(chave);
    }
    // Returns the state lines now in the card, by the end of their object names: the prefix
    // ponte-linha- has 12 characters, so ponte-linha-casa gives casa. The result follows the order
    // of the children, and the tests compare that order too.
    QStringList linhas() const {
        QStringList l;
        for (QLabel* r : janela->findChildren<QLabel*>())
            if (r->objectName().startsWith(u"ponte-linha-"_s)) l << r->objectName().mid(12);
        return l;
    }
    void ligarUsarNoCelular() {
        achar<Interruptor>(u"ponte-usar-no-celular"_s)->click();
        // The click only starts the change. Waiting for the bridge alone would not do: while the
        // card is still busy its other buttons may not answer yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ponte->usarNoCelular() && !cartao->ocupado(); }, 10'000));
    }
    // The dialog the card opened, and the invitation it offers (through its copy button).
    DialogoDoQr* abrirDialogo() {
        achar<QPushButton>(u"ponte-parear"_s)->click();
        // Returns nullptr when no dialog shows up within ten seconds, so callers assert the
        // pointer before using it.
        if (!QTest::qWaitFor([&] { return cartao->dialogoDoQr() && cartao->dialogoDoQr()->isVisible(); },
                             10'000))
            return nullptr;
        return static_cast<DialogoDoQr*>(cartao->dialogoDoQr());
    }
    // Presses the copy button and returns the invitation text, with its endpoint list replaced by
    // the loopback address and the port in use.
    QString conviteDe(DialogoDoQr* d) {
        // Cleared first, so an earlier copy cannot pass for the result when the button copies
        // nothing.
        QApplication::clipboard()->clear();
        d->findChild<QPushButton*>(u"ponte-copiar-codigo"_s)->click();
        // Only the loopback endpoint: tests never reach for LAN addresses.
        ConviteDaPonte c = ConviteDaPonte::ler(QApplication::clipboard()->text(), 0);
        c.e = {u"127.0.0.1:"_s + QString::number(ponte->portaEmUso().value_or(1))};
        return c.texto();
    }
    // Saves one picture per theme and fails on cut texts: cartao_pronto becomes
    // ponte_cartao_pronto_claro and ponte_cartao_pronto_escuro. It rebuilds the card on the way,
    // so callers fetch the card's widgets by name again afterwards. The light theme is back on
    // return.
    void capturar(QWidget* w, const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            cartao->reconstruir();
            // The QR dialog is not part of the card, so reconstruir does not refresh it; a tick by
            // hand brings its texts up to date with the current theme and language.
            if (auto* d = qobject_cast<DialogoDoQr*>(w)) d->tiqueParaTeste();
            QCoreApplication::processEvents();
            apoio::salvarCaptura(w, u"ponte_"_s + nome + (escuro ? u"_escuro"_s : u"_claro"_s));
            EXPECT_TRUE(apoio::cortados(w).isEmpty()) << apoio::cortados(w).join(u"; "_s).toStdString();
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    // Folder, engine and vault are declared before the two bridges that use them. Members are
    // destroyed in reverse order, so they outlive both bridges.
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    apoio::CofreNaMemoria cofre;
    bool iaLigada = false;
    std::unique_ptr<PonteDoPc> ponte;
    std::unique_ptr<QWidget> janela;
    // Owned by janela through its layout, so it dangles once janela is reset and must not be
    // deleted here.
    CartaoUsarNoCelular* cartao = nullptr;
    std::unique_ptr<PonteDoCelular> celular;
};

} // namespace

TEST(CartaoDoCelularTextos, VistoEContagemRegressiva) {
    apoio::refazerIdioma();
    // A fixed instant passed in as an argument keeps the limits exact, with no dependence on the
    // real clock.
    const qint64 agora = 1'800'000'000'000;
    // Pairs on both sides of each unit change. Values are cut, not rounded: 59 s is still agora
    // and 60 s is 1 min; 23 h 59 min stays at 23 h; 25 h gives 1 dias, as the template has no
    // singular. Zero means never seen.
    const std::vector<std::pair<qint64, QString>> vistos{
        {0, u"nunca"_s},
        {agora - 59'000, u"agora"_s},
        {agora - 60'000, u"há 1 min"_s},
        {agora - 59 * 60'000, u"há 59 min"_s},
        {agora - 60 * 60'000, u"há 1 h"_s},
        {agora - 23 * 3'600'000 - 59 * 60'000, u"há 23 h"_s},
        {agora - 25 * 3'600'000, u"há 1 dias"_s},
        {agora + 5'000, u"agora"_s}, // a clock that went back
    };
    for (const auto& [visto, texto] : vistos)
        EXPECT_EQ(ponte_pc_cartao::quando(visto, agora), texto) << visto;
    // The template is translated before {n} is filled.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(ponte_pc_cartao::quando(agora - 60 * 60'000, agora), u"1 h ago"_s);
    EXPECT_EQ(ponte_pc_cartao::quando(agora - 25 * 3'600'000, agora), u"1 days ago"_s);
    apoio::refazerIdioma();

    // Also cut to whole seconds: 245'999 ms is 245 s, or 4 × 60 + 5, shown as 4:05. Negative time
    // stops at 0:00, and 200 minutes are capped at 99:00.
    const std::vector<std::pair<qint64, QString>> tempos{
        {245'000, u"4:05"_s}, {245'999, u"4:05"_s}, {59'000, u"0:59"_s},       {0, u"0:00"_s},
        {-3'000, u"0:00"_s},  {300'000, u"5:00"_s}, {200 * 60'000, u"99:00"_s}};
    for (const auto& [ms, texto] : tempos)
        EXPECT_EQ(ponte_pc_cartao::tempoRestante(ms), texto) << ms;
}

// Walks one bridge through its states in sequence, with each step building on the last: off, on
// without local AI, remote control only, then ready on the home network.
TEST_F(CartaoDoCelular, LinhasDeEstadoSeguemAPonte) {
    // Off: nothing but the switch and the explanation.
    EXPECT_TRUE(linhas().isEmpty());
    EXPECT_EQ(achar(u"ponte-parear"_s), nullptr);
    EXPECT_FALSE(achar<Interruptor>(u"ponte-usar-no-celular"_s)->isChecked());

    // On with local AI off and no remote control: the bridge stays down.
    ligarUsarNoCelular();
    // usarNoCelular is already true here. The switch records the wish; the bridge runs only when
    // there is something to serve.
    EXPECT_FALSE(ponte->ativa());
    EXPECT_EQ(linhas(), QStringList{u"ligar-ia"_s});
    EXPECT_EQ(achar<QLabel>(u"ponte-linha-ligar-ia"_s)->text(),
              u"Ligue a IA local acima para os aparelhos usarem."_s);
    // The button exists but is disabled, unlike in the off state above, where it is not created at
    // all.
    EXPECT_FALSE(achar<QPushButton>(u"ponte-parear"_s)->isEnabled());
    EXPECT_NE(achar(u"ponte-nenhum-aparelho"_s), nullptr);
    EXPECT_EQ(achar(u"ponte-equipes"_s), nullptr) << "sem equipes, sem a seção";
    capturar(janela.get(), u"cartao_ia_desligada"_s);

    // Remote control on: the bridge is up on the account only, without a port.
    janela->findChild<QWidget*>(u"ponte-controle-remoto"_s)->findChild<Interruptor*>()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponte->controleRemoto() && ponte->ativa(); }, 10'000));
    // The bridge can be active before the card has redrawn, hence a second wait on the number of
    // lines; the exact names are compared only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return linhas().size() == 3; }, 5'000))
        << linhas().join(u","_s).toStdString();
    EXPECT_EQ(linhas(), (QStringList{u"ligar-ia"_s, u"so-conta"_s, u"sem-conta"_s}));
    EXPECT_FALSE(ponte->portaEmUso().has_value());

    // Local AI on: the home network is ready and pairing is offered.
    iaLigada = true;
    // Two steps are needed after flipping the flag: sincronizar tells the bridge, which opens its
    // port, and reconstruir makes the card read the flag again.
    apoio::aguardar(ponte->sincronizar(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponte->portaEmUso().has_value(); }, 10'000));
    cartao->reconstruir();
    // With a port open, casa takes the place of both ligar-ia and so-conta. The line about the
    // missing account stays, since nobody signed in.
    EXPECT_EQ(linhas(), (QStringList{u"casa"_s, u"sem-conta"_s}));
    EXPECT_EQ(achar<QLabel>(u"ponte-linha-casa"_s)->text(), u"Na rede de casa: pronto"_s);
    EXPECT_TRUE(achar<QPushButton>(u"ponte-parear"_s)->isEnabled());
    capturar(janela.get(), u"cartao_pronto"_s);

    // Every language draws the card without cutting a text.
    for (const QString& lingua : {u"en"_s, u"es"_s, u"ja"_s}) {
        Idioma::aplicar(lingua);
        capturar(janela.get(), u"cartao_pronto_"_s + lingua);
    }
    apoio::refazerIdioma();
}

TEST_F(CartaoDoCelular, ParearPeloDialogoFechaSozinhoAvisaERevogaAsDuasSessoes) {
    // Set before the switch is clicked, so the bridge opens its port at once, with no need for
    // sincronizar.
    iaLigada = true;
    ligarUsarNoCelular();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponte->portaEmUso().has_value(); }, 10'000));
    DialogoDoQr* dialogo = abrirDialogo();
    ASSERT_TRUE(dialogo);
    // The dialog destroys itself after closing, so a guarded pointer is used for the later checks;
    // the raw one may dangle by then.
    QPointer<DialogoDoQr> vigia(dialogo);
    EXPECT_FALSE(dialogo->vencido());
    EXPECT_NE(dialogo->findChild<QLabel*>(u"ponte-qr"_s)->pixmap().isNull(), true);
    // Both starts are accepted because the label may be read just before or just after the first
    // second passes: 5:00 or 4:59.
    EXPECT_TRUE(dialogo->findChild<QLabel*>(u"ponte-validade"_s)->text().startsWith(u"Vale por 4:"_s) ||
                dialogo->findChild<QLabel*>(u"ponte-validade"_s)->text().startsWith(u"Vale por 5:"_s));
    const QString texto = conviteDe(dialogo);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Código copiado. Cole na Web do Lumora › IA local."_s});
    // Cleared so that the wait for a notice after pairing can be met only by the one about the new
    // device, not by this one about the copied code.
    AvisoNoTopo::esconderAvisos();
    capturar(dialogo, u"dialogo_qr"_s);
    for (const QString& lingua : {u"en"_s, u"ja"_s}) {
        Idioma::aplicar(lingua);
        capturar(dialogo, u"dialogo_qr_"_s + lingua);
    }
    apoio::refazerIdioma();

    // The phone pairs: the dialog closes by itself within about a second, and the card says so.
    const PcPareado pc = apoio::aguardar(celular->parear(texto, u"Telefone <b>da Ana</b>"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vigia || !vigia->isVisible(); }, 2'500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 2'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Novo aparelho com acesso: Telefone <b>da Ana</b>"_s});
    ASSERT_EQ(ponte->aparelhos().size(), 1);
    // The bridge's id for the device is also the ending of the names of its row and its revoke
    // button.
    const QString id = ponte->aparelhos()[0].id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return achar(u"ponte-aparelho-"_s + id) != nullptr; }, 2'000));
    auto* nome = achar(u"ponte-aparelho-"_s + id)->findChild<QLabel*>(u"nome"_s);
    // With automatic text format Qt would treat the tags as markup, and a phone could then style
    // the computer's card through its name.
    EXPECT_EQ(nome->textFormat(), Qt::PlainText) << "o nome vem do celular";
    EXPECT_EQ(nome->text(), u"Telefone <b>da Ana</b>"_s);
    // The dialog's invitation is gone: the same code no longer pairs.
    try {
        // The line after this one runs only if the second pairing is accepted; the expected path
        // is the exception, with convite as its reason.
        apoio::aguardar(celular->parear(texto, u"outro"_s));
        ADD_FAILURE() << "o convite serviu duas vezes";
    } catch (const PonteRecusada& r) {
        EXPECT_EQ(r.motivo(), u"convite"_s);
    }

    // Two live sessions of that device.
    const QByteArray privada = ChavesDaFila::deB64(cofre.itens[u"ponte-pc-chave:"_s + pc.pc + u"@conta-1"_s]);
    std::vector<std::shared_ptr<ConexaoComPc>> sessoes;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<CanalDaPonte> canal(
            apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, *ponte->portaEmUso())).release());
        // Both connections use the same pairing and key, so the bridge counts two sessions for one
        // device and a single revocation has to end both.
        sessoes.push_back(apoio::aguardar(ConexaoComPc::abrir(canal, pc, privada)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ponte->sessoesAtivas() == 2; }, 5'000));
    capturar(janela.get(), u"cartao_com_aparelho"_s);

    // A pairing dialog open meanwhile does not close on a revocation.
    DialogoDoQr* outro = abrirDialogo();
    ASSERT_TRUE(outro);
    QPointer<DialogoDoQr> vigiaDoOutro(outro);
    outro->tiqueParaTeste();

    achar<QPushButton>(u"ponte-revogar-"_s + id)->click();
    QDialog* pergunta = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Searched again on every poll, as the question may not exist yet right after the
            // click.
            pergunta = janela->findChild<QDialog*>(u"ponte-revogar-dialogo"_s);
            return pergunta && pergunta->isVisible();
        },
        5'000));
    EXPECT_TRUE(pergunta->findChild<QLabel*>(u"conteudo"_s)
                    ->text()
                    .startsWith(u"\"Telefone <b>da Ana</b>\" deixa"_s));
    EXPECT_EQ(pergunta->findChild<QLabel*>(u"conteudo"_s)->textFormat(), Qt::PlainText);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QCoreApplication::processEvents();
        apoio::salvarCaptura(pergunta, u"ponte_dialogo_revogar"_s + (escuro ? u"_escuro"_s : u"_claro"_s));
        EXPECT_TRUE(apoio::cortados(pergunta).isEmpty());
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    pergunta->findChild<QPushButton*>(u"ponte-revogar-confirmar"_s)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ponte->aparelhos().isEmpty() && ponte->sessoesAtivas() == 0; }, 10'000));
    // The bridge dropping to zero sessions does not mean the phone's ends have noticed, so each is
    // awaited before revogada is read. That flag tells a revocation from an ordinary disconnect.
    for (const auto& s : sessoes)
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->aberta(); }, 5'000));
    EXPECT_TRUE(sessoes[0]->revogada());
    EXPECT_TRUE(sessoes[1]->revogada());
    // The dialog closes within about a second of a pairing, so 1.3 s gives it time to react
    // wrongly. A shorter wait would prove nothing.
    QTest::qWait(1'300);
    ASSERT_TRUE(vigiaDoOutro);
    EXPECT_TRUE(vigiaDoOutro->isVisible()) << "uma revogação não fecha o diálogo";
    vigiaDoOutro->findChild<QPushButton*>(u"ponte-fechar"_s)->click();
    // Closed, the dialog goes away with its invitation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vigiaDoOutro; }, 2'000));
}

TEST_F(CartaoDoCelular, DialogoVencidoMostraAFormaVencidaSemCopiar) {
    // With the manual clock, time moves only through avancar, so the label can be compared to the
    // exact second.
    auto& manual = relogio::RelogioManual::instalar();
    // Puts the real clock back on any exit from the test. Declared before the dialog, it is
    // destroyed after it, so the dialog never sees the clock change.
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    ConviteDaPonte c;
    c.pc = ponte->pc();
    c.n = u"PC"_s;
    c.k = ponte->publica();
    c.s = QByteArray(16, '\x01');
    // 245 s ahead of the manual clock, which the label must show as 4:05.
    c.x = relogio::agoraMs() + 245'000;
    DialogoDoQr d(c, *ponte, janela.get());
    d.show();
    EXPECT_EQ(d.findChild<QLabel*>(u"ponte-validade"_s)->text(), u"Vale por 4:05 e uma vez só."_s);
    EXPECT_NE(d.findChild<QPushButton*>(u"ponte-copiar-codigo"_s), nullptr);
    // 245'000 − 244'500 leaves 500 ms, which cuts to 0:00. The dialog must count as expired
    // already, rather than offer a code with no whole second left.
    manual.avancar(244'500); // half a second left
    // The dialog refreshes on ticks, and moving the manual clock does not cause one, so it is
    // called directly.
    d.tiqueParaTeste();
    EXPECT_TRUE(d.vencido());
    EXPECT_EQ(d.findChild<QLabel*>(u"ponte-validade"_s)->text(), u"Feche e gere outro."_s);
    EXPECT_NE(d.findChild<QLabel*>(u"ponte-qr-vencido"_s), nullptr);
    // The QR image and the copy button are gone, not just hidden, so an expired code can be
    // neither scanned nor copied. The dialog itself stays open for the user to close.
    EXPECT_EQ(d.findChild<QLabel*>(u"ponte-qr"_s), nullptr);
    EXPECT_EQ(d.findChild<QPushButton*>(u"ponte-copiar-codigo"_s), nullptr);
    EXPECT_TRUE(d.isVisible());
    capturar(&d, u"dialogo_vencido"_s);
}

TEST(CartaoDoCelularQr, DesenhoQuadradoPretoNoBranco) {
    const QString texto = u"lumoraponte:1:"_s + QString(300, u'A');
    // 14 characters of prefix plus 300 make a text of 314.
    const QImage qr = ponte_pc_cartao::desenharQr(texto, 260);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.size(), QSize(260, 260));
    // The quiet margin of 10 is white all round; the finder patterns start right inside it, in
    // three corners (not the bottom right one).
    for (int i = 0; i < 260; ++i)
        for (int m = 0; m < 10; ++m) {
            // The four reads cover the top, left, right and bottom bands; 259 is the last pixel
            // index.
            EXPECT_EQ(qr.pixel(i, m), qRgb(255, 255, 255));
            EXPECT_EQ(qr.pixel(m, i), qRgb(255, 255, 255));
            EXPECT_EQ(qr.pixel(259 - m, i), qRgb(255, 255, 255));
            EXPECT_EQ(qr.pixel(i, 259 - m), qRgb(255, 255, 255));
        }
    EXPECT_EQ(qr.pixel(10, 10), qRgb(0, 0, 0));
    // 249 is 259 − 10, the last pixel before the margin. Black there shows that the code fills all
    // 240 pixels between the margins.
    EXPECT_EQ(qr.pixel(249, 10), qRgb(0, 0, 0));
    EXPECT_EQ(qr.pixel(10, 249), qRgb(0, 0, 0));
    // Only black and white: no blurred module edge.
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 260; ++x)
            ASSERT_TRUE(qr.pixel(x, y) == qRgb(0, 0, 0) || qr.pixel(x, y) == qRgb(255, 255, 255))
                << x << "," << y;
    // A text beyond what a QR code holds draws nothing instead of a wrong code.
    EXPECT_TRUE(ponte_pc_cartao::desenharQr(QString(8000, u'x')).isNull());
}

namespace {
// Adds nothing to the page fixture; the new name gives these tests a suite of their own.
class CelularNaPaginaIaLocal : public PaginaIaLocal {};
} // namespace

TEST_F(CelularNaPaginaIaLocal, OCartaoDaVisaoGeralLigaAPonteDoPc) {
    abrir(AbaDaIaLocal::visao);
    auto* cartao = achar<CartaoUsarNoCelular>(u"ia-local-usar-no-celular"_s);
    ASSERT_TRUE(cartao);
    EXPECT_EQ(achar(u"ia-local-celular-indisponivel"_s), nullptr);
    auto* chave = achar<Interruptor>(u"ponte-usar-no-celular"_s);
    ASSERT_TRUE(chave);
    EXPECT_FALSE(chave->isChecked());
    // The bridge listens on loopback only in tests.
    ia->ponteDoPc().definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    // The page replaces the card after this click, so neither chave nor cartao is used again
    // below.
    chave->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->ponteDoPc().usarNoCelular(); }, 10'000));
    // The page rebuilds on the bridge's change; the new card shows the switch on and the
    // line asking for local AI, which is off.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Fetched on each poll, since the switch from the previous one may already be
            // destroyed. isEnabled makes the wait last until the change has finished.
            auto* c = achar<Interruptor>(u"ponte-usar-no-celular"_s);
            return c && c->isChecked() && c->isEnabled() && achar(u"ponte-linha-ligar-ia"_s);
        },
        5'000));
    EXPECT_NE(achar(u"ponte-parear"_s), nullptr);
    capturar(u"visao_usar_no_celular"_s);
    apoio::aguardar(ia->ponteDoPc().definirUsarNoCelular(false, false));
}

TEST_F(CelularNaPaginaIaLocal, AsEquipesDaContaAparecemNoCartaoEAutorizamAFila) {
    ia->ponteDoPc().definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    // Switched on before the page opens, so the card is built in its on state from the start and
    // no click is needed.
    apoio::aguardar(ia->ponteDoPc().definirUsarNoCelular(true, false));
    abrir(AbaDaIaLocal::visao);
    // No team yet: no section.
    ASSERT_NE(achar(u"ponte-parear"_s), nullptr);
    EXPECT_EQ(achar(u"ponte-equipes"_s), nullptr);

    // The account's teams arrive: the card rebuilds with one switch per team, in order.
    equipes.definirParaTeste({{u"t1"_s, u"Suporte <b>N1</b>"_s}, {u"t2"_s, u"Vendas"_s}});
    // Waits for the last team in the list; the first row is then read without another wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return achar(u"ponte-equipe-t2"_s) != nullptr; }, 5'000));
    ASSERT_NE(achar(u"ponte-equipes"_s), nullptr);
    auto* linha1 = achar(u"ponte-equipe-t1"_s);
    ASSERT_NE(linha1, nullptr);
    // Laid out in the server's order.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both positions are mapped to the page, because each row's own y is relative to its
            // parent. The wait is there because the layout sets positions only after the rows are
            // created.
            return linha1->mapTo(pagina.get(), QPoint()).y() <
                   achar(u"ponte-equipe-t2"_s)->mapTo(pagina.get(), QPoint()).y();
        },
        2'000));
    // The team's name is the server's text: shown as typed.
    bool nomeLiteral = false;
    for (QLabel* l : linha1->findChildren<QLabel*>())
        nomeLiteral =
            nomeLiteral || (l->text() == u"Suporte <b>N1</b>"_s && l->textFormat() == Qt::PlainText);
    EXPECT_TRUE(nomeLiteral);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // redesenhar builds a new card, so it is looked up inside the loop, and the row of team t1
        // again after it.
        pagina->redesenhar();
        QCoreApplication::processEvents();
        auto* cartao = achar(u"ia-local-usar-no-celular"_s);
        ASSERT_NE(cartao, nullptr);
        apoio::salvarCaptura(cartao,
                             escuro ? u"ponte_cartao_equipes_escuro"_s : u"ponte_cartao_equipes_claro"_s);
        EXPECT_TRUE(apoio::cortados(cartao).isEmpty()) << apoio::cortados(cartao).join(u"; "_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    pagina->redesenhar();
    linha1 = achar(u"ponte-equipe-t1"_s);
    ASSERT_NE(linha1, nullptr);

    // Switching a team on authorises it on the bridge.
    auto* chave = linha1->findChild<Interruptor*>();
    ASSERT_NE(chave, nullptr);
    EXPECT_FALSE(chave->isChecked());
    chave->click();
    // Compares the whole list, so authorising t2 as well would also fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ia->ponteDoPc().equipes() == QStringList{u"t1"_s}; }, 5'000));

    // Signed out: the list empties and the section goes.
    equipes.limpar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return achar(u"ponte-equipes"_s) == nullptr; }, 5'000));
    // The switch for t1 is gone with its section, so the authorisation is withdrawn on the bridge
    // directly, before the bridge is switched off.
    apoio::aguardar(ia->ponteDoPc().definirEquipe(u"t1"_s, false));
    apoio::aguardar(ia->ponteDoPc().definirUsarNoCelular(false, false));
}
