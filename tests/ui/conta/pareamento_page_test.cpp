/*
 * Runs the pairing panels against a simulated server, a test store and a clock moved by hand, so
 * that a provider travels from the sending side to the receiving side without a real network or
 * vault. The sending tests follow a code from its publication as a sealed box, through rotation
 * and retries, to its deletion, and then the QR alternative. The receiving test plays the other
 * device itself: it seals and publishes a package, types the code and checks what reaches the
 * store. The confirmation question and the server address are process-wide hooks that the fixture
 * replaces, so the test of the real question comes before the fixture's tests.
 */
#include "ui/conta/pareamento_page.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/raiz_nova.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/texto_de_fora.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/conta/pareamento.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using apoio::Roteiro;

namespace {

// Before the suite below replaces the confirmation: this is the one the program uses.
TEST(ConfirmacaoDoRecebimento, TheOtherDevicesTextIsShownAsWritten) {
    // Holds a text that refers to an image and can tell whether that image was read. If the box
    // took the text as rich text, showing it would load the image.
    apoio::ImagemVigiada imagem;
    QWidget janela;
    janela.resize(600, 400);
    janela.show();
    QStringList vistos;
    bool lida = true;
    bool aberta = false;
    // The question blocks in its own event loop, so the answer has to be queued before the call.
    // The zero-delay timer fires inside that loop, finds the modal box, collects its texts and
    // presses No to let the call return.
    QTimer::singleShot(0, &janela, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa) return;
        aberta = true;
        vistos = apoio::textosMostrados(caixa);
        // Read while the box is still open, after its texts were laid out for display.
        lida = imagem.lida();
        caixa->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(PainelReceber::confirmar()(&janela, u"Receber?"_qs, imagem.valor()));
    // Without this check, a box that never opened would leave vistos empty and lida at its
    // starting value, and the failures below would point at the wrong cause.
    ASSERT_TRUE(aberta);
    EXPECT_TRUE(vistos.contains(imagem.valor())) << vistos.join(u" | "_qs).toStdString();
    EXPECT_FALSE(lida);
}

// Gives each test a fresh store, a server that keeps the boxes in memory and a clock that moves
// when told to. The order matters at both ends: the hooks are in place before a panel exists, and
// TearDown lets pending deletions finish before it takes the surroundings away.
struct PareamentoUi : ::testing::Test {
    void SetUp() override {
        relogio = &relogio::RelogioManual::instalar(4'000'000'000'000);
        cofre = &apoio::abrirStoreDeTeste();
        apoio::raizNova();
        servidor.servirPareamento(u"/v1"_qs);
        // Both the panels and the Rendezvous that a test creates itself take this default address,
        // so they meet at the same simulated server.
        Rendezvous::basePadrao() = servidor.url() + u"/v1"_qs;
        // Stands in for the modal question, which would block the test. It notes the title and
        // text as one string, and reads aceitar at the moment of the call, so a test can decline
        // one package and accept the next.
        PainelReceber::confirmar() = [this](QWidget*, const QString& titulo, const QString& texto) {
            perguntas.append(titulo + u" | "_qs + texto);
            return aceitar;
        };
    }
    void TearDown() override {
        // Lets the box deletions that closing panels started reach the stand-in.
        apoio::girarAte([] { return false; }, 300);
        // The replacement set in SetUp captures this fixture. The one left behind captures nothing
        // and answers no, so a later call cannot reach a destroyed object or accept a package.
        PainelReceber::confirmar() = [](QWidget*, const QString&, const QString&) { return false; };
        apoio::raizNova();
        relogio::RelogioManual::desinstalar();
    }
    ProviderProfile perfil(const QString& id, const QString& nome) const {
        ProviderProfile p;
        p.id = id;
        p.name = nome;
        p.baseUrl = servidor.url() + u"/modelos"_qs; // loopback only: fetching models fails quietly
        // Switched on so that the receiving test can prove it arrives switched off.
        p.zuSync = true;
        return p;
    }
    // Adds a provider after the existing ones. definirProvedores takes the whole list, so the
    // current entries are passed along with the new one. An empty key writes nothing, which leaves
    // a provider without a stored key, not one with an empty key.
    void comProvedor(const ProviderProfile& p, const QString& chave) {
        Provedores& provedores = AppState::instance().provedores();
        provedores.definirProvedores(provedores.provedores() + QList<ProviderProfile>{p});
        if (!chave.isEmpty()) apoio::aguardar(servicos::store().writeKey(p.id, chave));
    }
    // One second of the panel's clock, then the rotation it started, if any, to its end.
    void segundo(PainelEnviar& painel) {
        relogio->avancar(1000);
        // Either tab may be renewing its content, so both flags must be clear. The limit is in
        // real time, since the manual clock stands still during the wait.
        apoio::girarAte([&] { return !painel.codigoOcupado && !painel.qrOcupado; }, 30'000);
    }
    // Counts the POST requests on the pairing path, since each attempt to publish a box is one of
    // them, refused or not. The total grows through the whole test unless the request list is
    // cleared.
    int publicacoes() const {
        int n = 0;
        for (const auto& p : servidor.pedidosEm(u"/v1/zu/pareamento"_qs))
            n += p.metodo == "POST";
        return n;
    }
    relogio::RelogioManual* relogio = nullptr;
    Store* cofre = nullptr;
    apoio::ServidorSimulado servidor;
    QStringList perguntas;
    bool aceitar = true;
};

// Collects the text of the labels at any depth below the widget. Hidden labels count too, so
// finding a sentence here shows that it was set, not that it is visible.
QStringList textos(QWidget& w) {
    QStringList r;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (!l->text().isEmpty()) r.append(l->text());
    return r;
}

} // namespace

TEST_F(PareamentoUi, WithoutProvidersOnlyTheNoticeShows) {
    PareamentoPage pagina;
    pagina.resize(680, 420);
    // Gives a publication started by the page time to reach the server, so that the zero below
    // means something.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(textos(pagina).contains(u"Não há provedor configurado neste aparelho para enviar."_qs));
    EXPECT_EQ(publicacoes(), 0);
    apoio::salvarCaptura(&pagina, u"pareamento_sem_provedor"_qs);
}

TEST_F(PareamentoUi, TheCodeRotatesAndOnlyTheNewestBoxStays) {
    comProvedor(perfil(u"p1"_qs, u"Meu provedor"_qs), u"sk-1"_qs);
    auto pagina = std::make_unique<PareamentoPage>();
    pagina->resize(680, 560);
    // The cast succeeds when the page opens on its sending side; the receiving panel is another
    // type.
    auto* painel = qobject_cast<PainelEnviar*>(pagina->painel());
    ASSERT_TRUE(painel);
    ASSERT_TRUE(
        apoio::girarAte([&] { return painel->codigo.has_value() && !painel->codigoOcupado; }, 30'000));
    EXPECT_EQ(painel->chave, u"sk-1");
    // The server holds one box, and its name is the id the panel derived from its current code.
    EXPECT_EQ(servidor.caixasDePareamento.keys(), QStringList{*painel->idDaCaixa});
    // The clock has not moved since the code was made, so its full lifetime of 30 seconds is left.
    EXPECT_EQ(painel->restaCodigoParaTeste(), 30);
    EXPECT_TRUE(textos(*pagina).contains(Pareamento::formatar(*painel->codigo)));
    apoio::salvarCaptura(pagina.get(), u"pareamento_enviar_codigo"_qs);

    // The box holds this provider's package, sealed with the code on screen.
    const Pacote levado =
        apoio::aguardar(Pareamento::decifrar(servidor.caixasDePareamento.first(), *painel->codigo));
    // Decrypting with the displayed code worked, so a receiver who types that code gets the same
    // provider and key.
    EXPECT_EQ(levado.provedor.id, u"p1");
    EXPECT_EQ(levado.chave, u"sk-1");

    // Seventy seconds cover two renewals of a 30-second code: the first box goes up at 0, the
    // others at 30 and 60, and the next would be due at 90. That makes three publications.
    for (int s = 0; s < 70; ++s) {
        const int antes = publicacoes();
        segundo(*painel);
        // A new code deletes the old box in the background: it reaches the server before the
        // manual clock moves on, or a request timeout would fire at once on the jumped clock.
        if (publicacoes() > antes)
            ASSERT_TRUE(apoio::girarAte([&] { return servidor.caixasDePareamento.size() == 1; }, 30'000))
                << "second " << s;
    }
    EXPECT_EQ(publicacoes(), 3);
    // Method and path of the requests so far, gathered for the failure message below, where a
    // missing DELETE would show.
    QStringList apagados;
    for (const auto& p : servidor.pedidos())
        apagados.append(QString::fromLatin1(p.metodo) + u' ' + p.caminho);
    // The old box is deleted in the background, so for a moment two may exist. The comparison of
    // ids has to wait until one is left.
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.caixasDePareamento.size() == 1; }, 30'000))
        << servidor.caixasDePareamento.keys().join(u',').toStdString() << " / "
        << apagados.join(u',').toStdString();
    EXPECT_EQ(servidor.caixasDePareamento.keys(), QStringList{*painel->idDaCaixa});

    // Switching to "Receber" deletes the published box at once.
    pagina->findChild<QPushButton*>(u"ladoReceber"_qs)->click();
    // No clock step comes before this wait, so the deletion is caused by leaving the sending side
    // and not by the code running out.
    EXPECT_TRUE(apoio::girarAte([&] { return servidor.caixasDePareamento.isEmpty(); }, 30'000));
}

// A vault that does not answer is no empty key: the panel says so and sends nothing, in
// neither tab, however long it stays open.
TEST_F(PareamentoUi, AVaultThatDoesNotAnswerSendsNothing) {
    auto cofreQueFalha = std::make_unique<apoio::CofreNaMemoria>();
    // The store takes ownership of the vault in the next line. This plain pointer stays usable for
    // switching on the failure as long as that store keeps the vault.
    apoio::CofreNaMemoria* falho = cofreQueFalha.get();
    apoio::reiniciarStore(std::move(cofreQueFalha));
    apoio::aguardar(servicos::store().init());
    comProvedor(perfil(u"p1"_qs, u"Meu provedor"_qs), u"sk-1"_qs);
    // Switched on after comProvedor has written the key. The key therefore exists and just cannot
    // be read, which is the case the panel must tell apart from a provider without one.
    falho->falharLeituras = true;
    PainelEnviar painel;
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.carregandoChave; }, 30'000));
    const QString frase = u"Não consegui ler a chave no cofre de senhas do sistema, e nada foi enviado. "
                          u"Desbloqueie o cofre e abra esta tela de novo."_qs;
    EXPECT_EQ(painel.erroCodigo, frase);
    EXPECT_TRUE(textos(painel).contains(frase));
    // Not told as a provider without a key: the key is there, the vault did not give it.
    for (const QString& t : textos(painel))
        EXPECT_FALSE(t.startsWith(u"Este provedor não tem chave salva"_qs)) << t.toStdString();
    // No package can be built at all, so neither the code nor the QR has anything to carry.
    EXPECT_FALSE(painel.montarPacoteParaTeste().has_value());
    // Three ticks of the panel's clock: a tick must not start a publication while the key is
    // unknown.
    for (int i = 0; i < 3; ++i)
        segundo(painel);
    // The QR tab has its own error text, filled when its turn comes, so it gets a tick as well
    // before being checked.
    painel.trocarAbaParaTeste(1);
    segundo(painel);
    EXPECT_EQ(painel.erroQr, frase);
    EXPECT_FALSE(painel.codigo.has_value());
    EXPECT_FALSE(painel.textoQr.has_value());
    EXPECT_EQ(publicacoes(), 0);
    EXPECT_TRUE(servidor.caixasDePareamento.isEmpty());
    painel.resize(420, 420);
    apoio::salvarCaptura(&painel, u"pareamento_enviar_sem_cofre"_qs);
}

TEST_F(PareamentoUi, ATakenBoxIsRetriedThreeTimes) {
    // No key is stored here, so the panel must publish the configuration alone and say so.
    comProvedor(perfil(u"p1"_qs, u"Meu provedor"_qs), {});
    const QByteArray tomada = R"({"error": {"type": "pairing_id_taken", "message": "Caixa ocupada."}})";
    // The first rotation uses up the first four answers: three refusals, then success. The second
    // one needs four refusals and finds a single 409 left in the script, so it relies on the
    // server repeating its last answer.
    servidor.roteirizarEmSequencia("POST", u"/v1/zu/pareamento"_qs,
                                   {Roteiro::json(409, tomada), Roteiro::json(409, tomada),
                                    Roteiro::json(409, tomada), Roteiro::json(200, R"({"ok": true})"),
                                    Roteiro::json(409, tomada)});
    PainelEnviar painel;
    ASSERT_TRUE(apoio::girarAte([&] { return painel.codigo.has_value() && !painel.codigoOcupado; }, 60'000));
    // One first attempt plus three retries.
    EXPECT_EQ(publicacoes(), 4);
    EXPECT_TRUE(textos(painel).contains(
        u"Este provedor não tem chave salva neste aparelho. Vai passar só a configuração — no celular será preciso colar a chave."_qs));

    // Four refusals in a row end like a refusal: the server's text, and a retry button.
    servidor.limparPedidos();
    // The request list has just been emptied, so the next count covers this rotation alone.
    // Dropping the old code also keeps the result of the first round from passing for that of the
    // second.
    painel.codigo.reset();
    apoio::aguardar(painel.girarCodigoParaTeste());
    EXPECT_EQ(publicacoes(), 4);
    // The fallback to an empty text turns a missing error into a failed comparison instead of an
    // access to an empty optional.
    EXPECT_EQ(painel.erroCodigo.value_or(QString()), u"Caixa ocupada.");
}

TEST_F(PareamentoUi, TheQrTabDrawsOrExplainsWhyNot) {
    comProvedor(perfil(u"p1"_qs, u"Meu provedor"_qs), u"sk-1"_qs);
    PainelEnviar painel;
    painel.resize(620, 620);
    // The code tab publishes when the panel opens. Waiting for it to finish settles the count at
    // one before the QR is asked for, so a second request would be noticed.
    ASSERT_TRUE(apoio::girarAte([&] { return painel.codigo.has_value() && !painel.codigoOcupado; }, 30'000));
    painel.findChild<QPushButton*>(u"abaQr"_qs)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return painel.textoQr.has_value() && !painel.qrOcupado; }, 30'000));
    EXPECT_TRUE(painel.textoQr->startsWith(u"lumorapair:1:"_qs));
    // The QR lives twice as long as the 30 seconds of a typed code.
    EXPECT_EQ(painel.restaQrParaTeste(), 60);
    EXPECT_FALSE(desenharQr(*painel.textoQr).isNull());
    EXPECT_EQ(publicacoes(), 1) << "the QR never touches the server";
    apoio::girarAte([] { return false; }, 50);
    apoio::salvarCaptura(&painel, u"pareamento_enviar_qr"_qs);

    ProviderProfile longo = perfil(u"p2"_qs, u"Longo"_qs);
    // A system prompt of 1500 characters, which travels inside the package, pushes the text past
    // what the panel can draw as a QR.
    longo.systemPrompt = QString(1500, u'x');
    comProvedor(longo, {});
    // The provider was added while the panel was already open; choosing it makes the panel build
    // the QR again.
    painel.escolherParaTeste(u"p2"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.erroQr.has_value() && !painel.qrOcupado; }, 30'000));
    EXPECT_EQ(
        *painel.erroQr,
        u"Este provedor não cabe num QR (a instrução de sistema é longa demais). Use o código digitado.");
    // The QR of the provider chosen before must go too, or it would stay beside the error and pass
    // on the wrong provider.
    EXPECT_FALSE(painel.textoQr);
}

TEST_F(PareamentoUi, ReceivingAsksShowsTheAddressAndKeepsAWorkingKey) {
    // This device already has "p1" with a working key and sync.
    comProvedor(perfil(u"p1"_qs, u"Antigo"_qs), u"chave-boa"_qs);
    // The same id under another name, so accepting it replaces the existing entry instead of
    // adding a second one.
    ProviderProfile recebido = perfil(u"p1"_qs, u"Novo"_qs);
    // Plays the sending device and returns the code to type. The box id is derived from the same
    // code that seals the package, so the code alone is enough to find the box and to open it.
    auto publicar = [&](const QString& chave) {
        const QString codigo = Pareamento::novoCodigo();
        const QString envelope =
            apoio::aguardar(Pareamento::cifrar(Pacote::deProvedor(recebido, chave, u"Notebook"_qs), codigo));
        apoio::aguardar(Rendezvous().publicar(envelope, apoio::aguardar(Pareamento::idDaCaixa(codigo))));
        return codigo;
    };

    PainelReceber painel;
    painel.resize(620, 420);
    const QString codigo = publicar({});
    // Typed the way a person might: in lower case, with a space after the fourth character and one
    // character too many. The field has to end up with the code as the program formats it.
    QTest::keyClicks(painel.campo(), codigo.left(4).toLower() + u" "_qs + codigo.mid(4).toLower() + u"Z"_qs);
    EXPECT_EQ(painel.campo()->text(), Pareamento::formatar(codigo));
    EXPECT_TRUE(painel.botao()->isEnabled());

    // Declining changes nothing; the code served once is gone.
    aceitar = false;
    // Awaits the reception directly, so the question has been asked and answered by the time the
    // next line runs.
    apoio::aguardar(painel.porCodigoParaTeste());
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_TRUE(perguntas[0].contains(recebido.baseUrl));
    // The device already has this id, so the question has to say that an entry will be replaced as
    // well as show the address.
    EXPECT_TRUE(perguntas[0].contains(u"substituir"_qs));
    EXPECT_EQ(AppState::instance().provedores().provedores().first().name, u"Antigo");

    aceitar = true;
    // A new box is needed, because fetching the first one used it up even though the offer was
    // declined.
    painel.campo()->setText(publicar({}));
    apoio::aguardar(painel.porCodigoParaTeste());
    const ProviderProfile agora = AppState::instance().provedores().provedores().first();
    EXPECT_EQ(agora.name, u"Novo");
    EXPECT_FALSE(agora.zuSync) << "a received profile never takes over account sync";
    // Accepting a provider also makes it the active one.
    EXPECT_EQ(servicos::store().activeProviderId(), u"p1");
    EXPECT_EQ(apoio::aguardar(servicos::store().readKey(u"p1"_qs)), u"chave-boa")
        << "an empty key keeps the key";
    EXPECT_EQ(painel.sucesso.value_or(QString()), u"Novo chegou neste aparelho.");
    EXPECT_TRUE(painel.campo()->text().isEmpty());
    EXPECT_TRUE(apoio::girarAte([&] { return servidor.caixasDePareamento.isEmpty(); }, 30'000));
    apoio::salvarCaptura(&painel, u"pareamento_receber_sucesso"_qs);

    // The counterpart of the empty key: a package that does carry a key overwrites the stored one.
    painel.campo()->setText(publicar(u"chave-nova"_qs));
    apoio::aguardar(painel.porCodigoParaTeste());
    EXPECT_EQ(apoio::aguardar(servicos::store().readKey(u"p1"_qs)), u"chave-nova");

    // A code whose box was already fetched and deleted.
    painel.campo()->setText(codigo);
    apoio::aguardar(painel.porCodigoParaTeste());
    EXPECT_EQ(painel.erro.value_or(QString()), u"Código incorreto ou já vencido. Confira no computador.");
    EXPECT_EQ(painel.campo()->text(), codigo) << "the typed code stays to be corrected";
    apoio::salvarCaptura(&painel, u"pareamento_receber_erro"_qs);

    // The preferences file cannot be replaced (a folder took its place): the panel names the
    // failed save, not the pairing server, and keeps the code.
    const QString preferencias = Store::caminhoDasPreferencias();
    ASSERT_TRUE(QFile::remove(preferencias));
    // The folder gets another folder inside it, because an empty directory could more easily give
    // way to the new file. Saving to this path now fails.
    ASSERT_TRUE(QDir().mkpath(preferencias + u"/ocupado"_qs));
    const QString outro = publicar({});
    painel.campo()->setText(outro);
    apoio::aguardar(painel.porCodigoParaTeste());
    EXPECT_EQ(painel.erro.value_or(QString()), u"Não consegui salvar os provedores.");
    EXPECT_FALSE(painel.sucesso.has_value());
    // The field shows the code in its formatted form while publicar returns it plain, so both are
    // compared in the plain form.
    EXPECT_EQ(Pareamento::normalizar(painel.campo()->text()), outro);
    // Frees the path, so that preferences can be written there again.
    QDir(preferencias).removeRecursively();
}
