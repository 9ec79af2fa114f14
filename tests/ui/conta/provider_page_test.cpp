/*
 * Drives the provider form through key presses and mouse clicks, then compares what it left in the
 * running state, the preferences store, the in-memory vault and the simulated server. Most tests
 * build a page from a preset or a stored profile, type into it, click Test or Save, and let the
 * event loop run until the page is no longer busy or has closed. The fixtures renew the store and
 * root state before a test, and the hooks for opening addresses and asking questions are replaced
 * by recorders. A page that closes after Save or Remove destroys itself, so its owning pointer
 * must be released, not deleted.
 */
#include "ui/conta/provider_page.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/portas_locais.h"
#include "apoio/raiz_nova.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/provedores/provedores_apoio.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "data/store_preferencias.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conta/onboarding_page.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The cast is unchecked, so this holds only while the current store was opened over a
// CofreNaMemoria. The vault is looked up again at each call, so after the store is restarted with
// another vault the result is the new one; a reference kept from before must not be used.
apoio::CofreNaMemoria& cofre() {
    return static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
}

// Builds the body of a model listing with a comma before each entry but the first: m1 and m2 give
// two objects inside "data", and an empty list gives "data":[]. The ids go in as they are, with no
// JSON escaping, so they must not contain quotes or backslashes.
QByteArray listaDeModelos(const QStringList& ids) {
    QByteArray corpo = R"({"object":"list","data":[)";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) corpo += ',';
        corpo += R"({"id":")" + ids[i].toUtf8() + R"(","object":"model"})";
    }
    return corpo + "]}";
}

// A page without the status label reads the same as one with an empty message, so a test for an
// empty status cannot tell the two apart.
QString status(const ProviderPage& p) {
    auto* l = p.findChild<QLabel*>(u"mensagemDeStatus"_qs);
    return l ? l->text() : QString();
}

// Replaces the content through key events instead of setText, so the field goes through the same
// editing path as when a person types. An empty text stops after the Backspace and leaves the
// field cleared.
void digitar(QLineEdit* campo, const QString& texto) {
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Backspace);
    if (!texto.isEmpty()) QTest::keyClicks(campo, texto);
}

// A disabled button would ignore the click and the failure would show up much later, so both its
// existence and its state are checked first. The ASSERT leaves this helper alone: the calling test
// carries on after a failure here.
void clicar(ProviderPage& p, const QString& botao) {
    QPushButton* b = p.botao(botao);
    ASSERT_TRUE(b) << botao.toStdString();
    ASSERT_TRUE(b->isEnabled()) << botao.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Returns false if the page is still busy after 20 seconds. A page that never became busy passes
// at once, so the result says that no work is running, not that some work was done; callers check
// the status or the success flag afterwards.
bool esperarLivre(ProviderPage& p) {
    return apoio::girarAte([&] { return !p.ocupadoParaTeste; }, 20'000);
}

// Captures what the page closes with.
struct Fechamento {
    // Kept apart from perfil because a page can close with no profile: after a removal fechou is
    // true and perfil is empty, while after a save both are set.
    bool fechou = false;
    std::optional<ProviderProfile> perfil;
    // The lambda keeps the address of this object and the connection has no receiver object, so it
    // lasts until the page is destroyed. The Fechamento must therefore not be moved, and must
    // still exist whenever the page can emit.
    void ligar(ProviderPage* p) {
        QObject::connect(p, &ProviderPage::fechou, [this](std::optional<ProviderProfile> r) {
            fechou = true;
            perfil = std::move(r);
        });
    }
};

// Gives each test a light theme, a new store, a new root state and a rebuilt language, plus a
// server of its own. The page's hooks are static and would otherwise reach the real browser and a
// real dialog, so SetUp points them at this fixture object.
struct PaginaDoProvedor : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerIdioma();
        // Records the address and answers with abrirFunciona, which is how a test pretends that no
        // browser could be opened.
        ProviderPage::abridorDeEnderecos() = [this](const QUrl& u) {
            abertos << u.toString();
            return abrirFunciona;
        };
        // Answers without showing a dialog, so a click on Remove needs no second click. The
        // question is stored as title and text joined by " | "; the last argument is not recorded.
        ProviderPage::confirmacao() = [this](QWidget*, QString titulo, QString texto,
                                             QString) -> QCoro::Task<bool> {
            perguntas << titulo + u" | "_qs + texto;
            co_return confirmar;
        };
    }
    void TearDown() override {
        // Notices can outlast the page that raised them, and a later test compares the whole list
        // of visible ones, so they are cleared here.
        AvisoNoTopo::esconderAvisos();
        // Root, language and theme are shared by the process and some tests change them. Restoring
        // them here also covers a test that an ASSERT ended halfway, before its own restoring
        // lines.
        apoio::raizNova();
        apoio::refazerIdioma();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The page comes back sized but not shown, and the caller owns it. Once it has closed itself
    // the caller must call release(), because the page deletes itself.
    std::unique_ptr<ProviderPage> nova(const char* presetId) {
        auto p = std::make_unique<ProviderPage>(presets::presetById(QString::fromUtf8(presetId)));
        p->resize(1000, 900);
        return p;
    }
    // Puts the same profile both into the running state and into the store, so that a page and a
    // later loadProviders() agree on the starting point. The fixed id makes its key's name in the
    // vault "apikey_guardado". With an empty chave no key is written, and one already there is not
    // removed.
    ProviderProfile guardado(const QString& url, const QString& chave) {
        ProviderProfile p = presets::presetById(u"openai"_qs)->toProfile(u"guardado"_qs);
        p.name = u"Meu OpenAI"_qs;
        p.baseUrl = url;
        AppState::instance().provedores().definirProvedores({p});
        apoio::aguardar(servicos::store().saveProviders({p}));
        if (!chave.isEmpty()) apoio::aguardar(servicos::store().writeKey(p.id, chave));
        return p;
    }
    // The page of `p` filling `janela` at `tamanho`, its model list opened from the model
    // field's button; none when it did not open.
    static ModelSheet* abrirModelos(QWidget& janela, const ProviderProfile& p, QSize tamanho,
                                    ProviderPage*& pagina) {
        // The window has no layout, so the page is given the same size by hand. The page is a
        // child of janela and is destroyed with it; callers get it through pagina and must not
        // delete it.
        janela.resize(tamanho);
        pagina = new ProviderPage(nullptr, p, AppState::instance().provedores(), &janela);
        pagina->resize(tamanho);
        janela.show();
        pagina->findChild<QAction*>(u"buscarModelos"_qs)->trigger();
        ModelSheet* folha = nullptr;
        // The predicate both waits and finds: the panel is checked first, so findChild never runs
        // on a null panel, and folha keeps the sheet found by the last turn. On a timeout it is
        // still null, and callers assert on that.
        apoio::girarAte([&] {
            return largura::painelAberto(&janela) &&
                   (folha = largura::painelAberto(&janela)->findChild<ModelSheet*>()) != nullptr;
        });
        return folha;
    }

    apoio::ServidorSimulado servidor;
    // The two lists gather what the hooks were asked, while the two flags are what they answer.
    // Both flags start as true, so a test sets one to false before the click that should meet a
    // refusal.
    QStringList abertos;
    bool abrirFunciona = true;
    QStringList perguntas;
    bool confirmar = true;
};

} // namespace

TEST_F(PaginaDoProvedor, TestListsTheModelsAndSaveStoresTheProfileWithItsKeyInTheVault) {
    // Each row pairs what is typed with what must be stored. A listed "Lumora" is taken as the
    // default model although the server sends it second, and without it the first one is taken.
    // Spaces around the name are cut, "0" rounds are stored as no value and "12" as 12.
    const struct {
        const char* caso;
        QStringList modelos;
        const char* padrao;
        const char* nome;
        const char* voltas;
        std::optional<qint64> voltasGuardadas;
    } casos[] = {
        {"Lumora está na lista", {u"alfa"_qs, u"Lumora"_qs, u"beta"_qs}, "Lumora", "", "0", std::nullopt},
        {"sem Lumora, o primeiro",
         {u"alfa"_qs, u"beta"_qs, u"gamma"_qs},
         "alfa",
         "  Meu servidor ",
         "12",
         12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A new root and store for each row: the expectations below count exactly one stored
        // provider and, before Save, none, which the previous row's profile would spoil.
        apoio::raizNova();
        apoio::abrirStoreDeTeste();
        servidor.roteirizar("GET", u"/v1/models"_qs, apoio::Roteiro::json(200, listaDeModelos(c.modelos)));
        // The server is shared by the rows, and the check on the typed key looks at the first
        // recorded listing, which has to belong to this row.
        servidor.limparPedidos();
        auto pagina = nova("custom");
        Fechamento fim;
        fim.ligar(pagina.get());
        // Watches the page without owning it: a QPointer turns null when the object is destroyed,
        // which is how the end of the test sees that the page deleted itself.
        QPointer<ProviderPage> viva(pagina.get());
        pagina->show();
        EXPECT_EQ(pagina->titulo(), u"Novo provedor");
        digitar(pagina->campoNome(), QString::fromUtf8(c.nome));
        digitar(pagina->campoUrl(), servidor.url() + u"/v1"_qs);
        digitar(pagina->campoChave(), u"sk-teste"_qs);
        // The model is emptied because Test fills it in only when nothing is there; a typed model
        // would stay.
        digitar(pagina->campoModelo(), QString());
        digitar(pagina->campoVoltas(), QString::fromUtf8(c.voltas));
        // Taken before anything is saved, so the later checks prove that the profile, its key's
        // name in the vault and the active provider all use the id the form started with.
        const QString id = pagina->pParaTeste.id;

        clicar(*pagina, u"testar"_qs);
        ASSERT_TRUE(esperarLivre(*pagina));
        EXPECT_TRUE(pagina->sucessoParaTeste) << status(*pagina).toStdString();
        // Compares the first line alone, since the message may go on below it.
        EXPECT_EQ(status(*pagina).section(u'\n', 0, 0), u"3 modelo(s) disponíveis.");
        EXPECT_EQ(pagina->campoModelo()->text(), QString::fromUtf8(c.padrao));
        QStringList ordenados = c.modelos;
        // QStringList::sort is case sensitive and puts capitals first, so the first row expects
        // Lumora, alfa, beta.
        ordenados.sort(); // the transport lists them sorted
        EXPECT_EQ(pagina->pParaTeste.models, ordenados);
        EXPECT_EQ(pagina->textoDosVisiveis(), u"Todos (3)");
        // The listing carried the typed key; nothing was stored by the test.
        const auto listagens = servidor.pedidosEm(u"/v1/models"_qs);
        ASSERT_FALSE(listagens.isEmpty());
        EXPECT_EQ(listagens.first().cabecalho("authorization"), "Bearer sk-teste");
        // For a new provider Test leaves no trace in the state or the vault. A profile that is
        // already stored behaves differently: there Test does store the fetched model list, though
        // not the key.
        EXPECT_TRUE(AppState::instance().provedores().provedores().isEmpty());
        EXPECT_FALSE(cofre().itens.contains(u"apikey_"_qs + id));

        clicar(*pagina, u"salvar"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
        ASSERT_TRUE(fim.perfil);
        EXPECT_EQ(fim.perfil->id, id);
        // Looks at the first character of the row's name, so a row without a name expects the
        // default one.
        EXPECT_EQ(fim.perfil->name, *c.nome ? u"Meu servidor"_qs : u"Provedor"_qs);
        EXPECT_EQ(fim.perfil->voltasFerramenta, c.voltasGuardadas);
        EXPECT_EQ(fim.perfil->model, QString::fromUtf8(c.padrao));
        EXPECT_EQ(cofre().itens.value(u"apikey_"_qs + id), u"sk-teste");
        ASSERT_EQ(AppState::instance().provedores().provedores().size(), 1);
        EXPECT_EQ(AppState::instance().provedores().provedores().first().id, id);
        EXPECT_EQ(servicos::store().activeProviderId(), id);
        EXPECT_EQ(AppState::instance().provedores().provedorAtivo()->id, id);
        // The stored list never holds the key.
        const auto lidos = servicos::store().loadProviders();
        ASSERT_EQ(lidos.size(), 1);
        EXPECT_FALSE(QString::fromStdString(json::compacto(lidos.first().toJson())).contains(u"sk-teste"));
        // The page is destroyed a little after it reports closing, so the loop has to turn until
        // the pointer is null.
        apoio::girarAte([&] { return viva.isNull(); }, 2'000);
        EXPECT_TRUE(viva.isNull());
        // The page no longer exists at this point. Without release() the unique_ptr would delete
        // it a second time.
        pagina.release();
    }
}

// An address typed with a user and password: the test and the saved profile's requests carry
// them, the preferences file never holds the password, the vault holds the whole address, and
// after the next opening the stored profile's requests still carry them.
TEST_F(PaginaDoProvedor, AnAddressWithCredentialsIsStoredInTheVaultAndItsRequestsStillCarryThem) {
    // The header that HTTP Basic makes of a user and password. It serves twice: the simulated
    // server grants the listing only for exactly this value, and the last line compares the
    // request made after the reopening with it.
    const QByteArray basico = "Basic " + QByteArray("ana:s3nh4Forte").toBase64();
    servidor.roteirizar("GET", u"/v1/models"_qs, [&](const apoio::PedidoGravado& pedido) {
        if (pedido.cabecalho("authorization") == basico)
            return apoio::Roteiro::json(200, listaDeModelos({u"m1"_qs}));
        // The refusal carries a WWW-Authenticate challenge because an HTTP client may send its
        // first request without credentials and add them only once it is challenged. A plain 401
        // would give such a client nothing to answer.
        apoio::Roteiro negado = apoio::Roteiro::json(401, R"({"error":{"message":"credentials"}})");
        negado.cabecalhos.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Basic realm=\"llm\""));
        return negado;
    });
    QString url = servidor.url() + u"/v1"_qs;
    // Puts the user and password between the scheme and the host. It relies on the server's
    // address starting with that scheme; otherwise the address would stay without credentials and
    // the server would refuse.
    url.replace(u"http://"_qs, u"http://ana:s3nh4Forte@"_qs);
    auto pagina = nova("custom");
    Fechamento fim;
    fim.ligar(pagina.get());
    pagina->show();
    digitar(pagina->campoUrl(), url);
    // With no key typed, the Authorization header has to come from the address and not from a
    // Bearer key.
    digitar(pagina->campoChave(), QString());
    clicar(*pagina, u"testar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    EXPECT_TRUE(pagina->sucessoParaTeste) << status(*pagina).toStdString();
    const QString id = pagina->pParaTeste.id;
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
    pagina.release();
    // Runs the pending deletion now, so the closed page is gone before the store it worked on is
    // replaced further down. release() comes first because the page deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Preferences may still be on their way to disk after the page has closed. Reading the file
    // before the count reaches zero could check older content and miss a password written a moment
    // later.
    ASSERT_TRUE(apoio::girarAte([] { return Preferencias::gravacoesEmCurso() == 0; }, 5'000));
    QFile arquivo(Store::caminhoDasPreferencias());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray noArquivo = arquivo.readAll();
    EXPECT_FALSE(noArquivo.contains("s3nh4Forte")) << noArquivo.toStdString();
    // mid(7) drops the seven characters of the scheme, leaving host, port and nothing typed as
    // credentials. Finding them shows that the address was written in a reduced form and that the
    // check above did not pass on an empty file.
    EXPECT_TRUE(noArquivo.contains(servidor.url().mid(7).toUtf8())) << noArquivo.toStdString();
    // The message on failure prints the names of the vault's entries, not their values.
    EXPECT_TRUE(cofre().itens.values().contains(url)) << cofre().itens.keys().join(u' ').toStdString();

    // The next opening, over the same file and vault.
    auto outro = std::make_unique<apoio::CofreNaMemoria>();
    // Copied before the restart, because afterwards cofre() resolves to the new vault and the old
    // entries could no longer be reached through it.
    outro->itens = cofre().itens;
    apoio::reiniciarStore(std::move(outro));
    apoio::aguardar(servicos::store().init());
    const QList<ProviderProfile> lidos = servicos::store().loadProviders();
    ASSERT_EQ(lidos.size(), 1);
    EXPECT_EQ(lidos.first().id, id);
    EXPECT_EQ(lidos.first().baseUrl, url);
    servidor.limparPedidos();
    // Nothing is typed in this page, so the credentials in its request can come only from the
    // profile as it was read back.
    auto denovo = std::make_unique<ProviderPage>(nullptr, lidos.first());
    denovo->resize(1000, 900);
    clicar(*denovo, u"testar"_qs);
    ASSERT_TRUE(esperarLivre(*denovo));
    EXPECT_TRUE(denovo->sucessoParaTeste) << status(*denovo).toStdString();
    ASSERT_FALSE(servidor.pedidosEm(u"/v1/models"_qs).isEmpty());
    // Looks at the last request, since one sent before a challenge may have carried no
    // credentials.
    EXPECT_EQ(servidor.pedidosEm(u"/v1/models"_qs).last().cabecalho("authorization"), basico);
}

TEST_F(PaginaDoProvedor, SaveRefusesAnEmptyAddressAndAVaultThatDoesNotAnswer) {
    auto pagina = nova("custom");
    Fechamento fim;
    fim.ligar(pagina.get());
    int avisos = 0;
    // The count lives on this test's stack: the connection goes with it.
    QObject vigia;
    QObject::connect(&AppState::instance(), &AppState::mudou, &vigia, [&] { ++avisos; });
    // A key without an address: the refusal has to come before any use of the vault, so the list
    // of vault operations must still be empty below.
    digitar(pagina->campoChave(), u"sk-1"_qs);
    clicar(*pagina, u"salvar"_qs);
    // A predicate that is never true simply runs the event loop for 50 ms. There is no event to
    // wait for when the point is that nothing happens, so a late close or change gets this time to
    // show itself.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_FALSE(pagina->sucessoParaTeste);
    EXPECT_EQ(status(*pagina), u"Informe a URL base (ex.: https://api.lumora.talvex.app/v1).");
    EXPECT_EQ(avisos, 0);
    EXPECT_TRUE(AppState::instance().provedores().provedores().isEmpty());
    EXPECT_TRUE(cofre().operacoes.isEmpty());
    EXPECT_FALSE(fim.fechou);

    // The vault does not answer: nothing is stored at all, the page stays with its form.
    cofre().falharGravacoes = true;
    // The address needs only to be filled in for Save to get as far as the vault. No server is set
    // up there, and the last Save of this test succeeds all the same.
    digitar(pagina->campoUrl(), u"http://127.0.0.1:9/v1"_qs);
    digitar(pagina->campoNome(), u"Meu provedor"_qs);
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(status(*pagina), u"O cofre de senhas do sistema não respondeu — a chave não foi guardada.");
    EXPECT_FALSE(fim.fechou);
    EXPECT_TRUE(AppState::instance().provedores().provedores().isEmpty());
    // The profile may be stored only after its key was. If the order were turned round, a vault
    // failure would leave an active provider without a key, which these checks on list and active
    // id would catch.
    EXPECT_TRUE(servicos::store().loadProviders().isEmpty());
    EXPECT_FALSE(servicos::store().activeProviderId());
    EXPECT_EQ(pagina->campoChave()->text(), u"sk-1");
    EXPECT_EQ(pagina->campoNome()->text(), u"Meu provedor");
    EXPECT_EQ(pagina->campoUrl()->text(), u"http://127.0.0.1:9/v1");
    EXPECT_TRUE(pagina->botao(u"salvar"_qs)->isEnabled());

    // Once the vault answers, the same form saves.
    cofre().falharGravacoes = false;
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
    EXPECT_EQ(cofre().itens.value(u"apikey_"_qs + fim.perfil->id), u"sk-1");
    pagina.release();
}

// The editor works on the providers it was given: the saved profile lands there, is made
// active and the account is read again through that service's host; the central state's own
// providers do not hear of it.
TEST_F(PaginaDoProvedor, SavingGoesToTheProvidersThePageWasGivenAndReloadsTheAccountThere) {
    // Declared before proprios, which is built on it, so that it is destroyed after it.
    estado_teste::AnfitriaoDosProvedoresDeTeste anfitriao;
    Provedores proprios(anfitriao);
    auto pagina = std::make_unique<ProviderPage>(presets::presetById(u"custom"_qs), std::nullopt, proprios);
    pagina->resize(1000, 900);
    Fechamento fim;
    fim.ligar(pagina.get());
    // One spy on each set of providers: the page's own must report a change, and the root's must
    // stay silent, which a check of the final lists alone would not show.
    QSignalSpy mudouAqui(&proprios, &Provedores::mudou);
    QSignalSpy mudouNaRaiz(&AppState::instance().provedores(), &Provedores::mudou);
    digitar(pagina->campoUrl(), u"http://127.0.0.1:9/v1"_qs);
    digitar(pagina->campoChave(), u"sk-1"_qs);
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
    pagina.release();
    // Destroys the closed page now, while the local providers it was given still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(fim.perfil);
    ASSERT_EQ(proprios.provedores().size(), 1);
    EXPECT_EQ(proprios.provedores().first().id, fim.perfil->id);
    // The providers are separate but the store is shared, so the active id and the key are still
    // found in the common store and vault.
    EXPECT_EQ(servicos::store().activeProviderId(), fim.perfil->id);
    EXPECT_EQ(cofre().itens.value(u"apikey_"_qs + fim.perfil->id), u"sk-1");
    // Exactly one step: the account is read again once, not once for the save and once more for
    // the activation.
    EXPECT_EQ(anfitriao.passosDaConta, QStringList{u"conta"_qs});
    EXPECT_GE(mudouAqui.size(), 1);
    EXPECT_TRUE(AppState::instance().provedores().provedores().isEmpty());
    EXPECT_EQ(mudouNaRaiz.size(), 0);
}

TEST_F(PaginaDoProvedor, AnEditedProfileKeepsItsKeyOnTestAndLosesItOnlyToAnEmptySave) {
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(200, listaDeModelos({u"m1"_qs, u"m2"_qs})));
    const ProviderProfile p = guardado(servidor.url() + u"/v1"_qs, u"sk-guardada"_qs);
    auto pagina = std::make_unique<ProviderPage>(nullptr, p);
    pagina->resize(1000, 900);
    EXPECT_EQ(pagina->titulo(), u"Editar provedor");
    // The key comes from the vault after the page was built. Until the flag is set the field is
    // empty, and emptying it then would not mean that the person removed a key.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->chaveCarregadaParaTeste; }));
    EXPECT_EQ(pagina->campoChave()->text(), u"sk-guardada");
    EXPECT_EQ(pagina->campoChave()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(pagina->botao(u"remover"_qs));

    // An emptied key field: the test uses the stored key and stores the profile without touching it.
    digitar(pagina->campoChave(), QString());
    digitar(pagina->campoModelo(), u"nao-listado"_qs);
    // Drops the operations made so far, among them the write by guardado(), so that the loop below
    // judges only what Test does.
    cofre().operacoes.clear();
    clicar(*pagina, u"testar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    // The field is empty, yet the request carries the stored key: for Test an empty field means
    // "use what is stored", while for Save it means "delete it".
    EXPECT_EQ(servidor.pedidosEm(u"/v1/models"_qs).last().cabecalho("authorization"), "Bearer sk-guardada");
    EXPECT_EQ(pagina->campoModelo()->text(), u"nao-listado"); // a listed-or-not model stays
    EXPECT_EQ(AppState::instance().provedores().provedores().first().models,
              (QStringList{u"m1"_qs, u"m2"_qs}));
    for (const QString& op : std::as_const(cofre().operacoes))
        EXPECT_FALSE(op.startsWith(u"gravar")) << op.toStdString();
    EXPECT_EQ(cofre().itens.value(u"apikey_guardado"_qs), u"sk-guardada");

    // Saving with the field still empty deletes the stored key.
    Fechamento fim;
    fim.ligar(pagina.get());
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
    EXPECT_FALSE(cofre().itens.contains(u"apikey_guardado"_qs));
    pagina.release();
}

TEST_F(PaginaDoProvedor, AVaultThatFailsNeverLosesTheKeyNorReportsSuccess) {
    const QString nomeNoCofre = u"apikey_guardado"_qs;
    {
        SCOPED_TRACE("a read that fails is not an empty key: a rename keeps the stored key");
        const ProviderProfile p = guardado(u"http://127.0.0.1:9/v1"_qs, u"sk-guardada"_qs);
        // Set after guardado() has stored the key and before the page exists, so the page's own
        // read is the one that fails.
        cofre().falharLeituras = true;
        auto pagina = std::make_unique<ProviderPage>(nullptr, p);
        pagina->resize(1000, 900);
        Fechamento fim;
        fim.ligar(pagina.get());
        // An unreadable key is a state of its own, neither loaded nor empty. Save depends on the
        // difference: an empty field deletes the key only if the key had been read and shown
        // before.
        ASSERT_TRUE(apoio::girarAte([&] { return pagina->chaveIlegivelParaTeste; }));
        EXPECT_FALSE(pagina->chaveCarregadaParaTeste);
        EXPECT_TRUE(pagina->campoChave()->text().isEmpty());
        EXPECT_TRUE(status(*pagina).startsWith(u"Não consegui ler o cofre de senhas do sistema."))
            << status(*pagina).toStdString();
        EXPECT_FALSE(pagina->campoChave()->placeholderText().isEmpty());
        pagina->show();
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            apoio::girarAte([] { return false; }, 300);
            apoio::salvarCaptura(pagina.get(), escuro ? u"provedor_cofre_ilegivel_escuro"_qs
                                                      : u"provedor_cofre_ilegivel_claro"_qs);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        // The vault works again but the key field is still untouched. The save must store the new
        // name and leave the key alone, although the field is as empty as in the case where saving
        // deletes it.
        cofre().falharLeituras = false;
        digitar(pagina->campoNome(), u"Outro nome"_qs);
        clicar(*pagina, u"salvar"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
        EXPECT_EQ(cofre().itens.value(nomeNoCofre), u"sk-guardada");
        EXPECT_EQ(servicos::store().loadProviders().first().name, u"Outro nome");
        pagina.release();
    }
    {
        SCOPED_TRACE("a key typed before the stored key was read is the one saved");
        const ProviderProfile p = guardado(u"http://127.0.0.1:9/v1"_qs, u"sk-antiga"_qs);
        // Makes the vault answer later, so the page is still waiting for the old key while the new
        // one is typed. When the old key arrives it must not replace the typed one.
        cofre().responderDepois = true;
        auto pagina = std::make_unique<ProviderPage>(nullptr, p);
        pagina->resize(1000, 900);
        Fechamento fim;
        fim.ligar(pagina.get());
        // Checks the premise: had the key been loaded already, this block would test an ordinary
        // edit.
        ASSERT_FALSE(pagina->chaveCarregadaParaTeste);
        QTest::keyClicks(pagina->campoChave(), u"sk-nova"_qs);
        clicar(*pagina, u"salvar"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
        EXPECT_EQ(cofre().itens.value(nomeNoCofre), u"sk-nova");
        // The blocks share one vault, so its settings go back before the next one.
        cofre().responderDepois = false;
        pagina.release();
    }
    {
        SCOPED_TRACE("an emptied field whose key the vault keeps: the page says so and stays");
        const ProviderProfile p = guardado(u"http://127.0.0.1:9/v1"_qs, u"sk-fica"_qs);
        auto pagina = std::make_unique<ProviderPage>(nullptr, p);
        pagina->resize(1000, 900);
        Fechamento fim;
        fim.ligar(pagina.get());
        // The field has to be emptied after the key was loaded, since only then does saving ask
        // the vault to delete it.
        ASSERT_TRUE(apoio::girarAte([&] { return pagina->chaveCarregadaParaTeste; }));
        digitar(pagina->campoChave(), QString());
        cofre().falharRemocoes = true;
        clicar(*pagina, u"salvar"_qs);
        ASSERT_TRUE(esperarLivre(*pagina));
        apoio::girarAte([] { return false; }, 50);
        EXPECT_FALSE(fim.fechou);
        EXPECT_FALSE(pagina->sucessoParaTeste);
        EXPECT_EQ(status(*pagina),
                  u"O cofre de senhas do sistema não respondeu — a chave guardada não foi apagada.");
        EXPECT_EQ(cofre().itens.value(nomeNoCofre), u"sk-fica");

        // Removing the provider fails the same way: the profile, its key and the page stay.
        clicar(*pagina, u"remover"_qs);
        ASSERT_TRUE(esperarLivre(*pagina));
        apoio::girarAte([] { return false; }, 50);
        EXPECT_FALSE(fim.fechou);
        EXPECT_EQ(status(*pagina),
                  u"O cofre de senhas do sistema não apagou a chave — o provedor não foi removido.");
        EXPECT_EQ(cofre().itens.value(nomeNoCofre), u"sk-fica");
        // Removal deletes the key before the profile. Dropping the profile first would leave a key
        // in the vault that no provider points to.
        ASSERT_EQ(AppState::instance().provedores().provedores().size(), 1);
        EXPECT_EQ(servicos::store().loadProviders().size(), 1);

        cofre().falharRemocoes = false;
        clicar(*pagina, u"remover"_qs);
        ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
        EXPECT_FALSE(cofre().itens.contains(nomeNoCofre));
        EXPECT_TRUE(AppState::instance().provedores().provedores().isEmpty());
        pagina.release();
    }
}

// A fresh desktop with no usable keyring: the page says what to do about it, keeps the form as
// typed, and the next Save after the keyring was made works without a restart.
TEST_F(PaginaDoProvedor, ALockedKeyringIsNamedAndTheNextSaveTriesAgain) {
    const ProviderProfile p = guardado(u"http://127.0.0.1:9/v1"_qs, u"sk-antiga"_qs);
    auto pagina = std::make_unique<ProviderPage>(nullptr, p);
    pagina->resize(1000, 900);
    Fechamento fim;
    fim.ligar(pagina.get());
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->chaveCarregadaParaTeste; }));
    digitar(pagina->campoChave(), u"sk-nova"_qs);
    cofre().falharGravacoes = true;
    // The cause decides the message: a locked keyring gets advice of its own instead of the
    // general text about a vault that did not answer.
    cofre().causaDaFalha = CofreIndisponivel::Causa::trancado;
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    apoio::girarAte([] { return false; }, 50);
    EXPECT_FALSE(fim.fechou);
    EXPECT_FALSE(pagina->sucessoParaTeste);
    EXPECT_TRUE(status(*pagina).startsWith(u"O chaveiro padrão do sistema está trancado ou ainda não existe"))
        << status(*pagina).toStdString();
    EXPECT_EQ(pagina->campoChave()->text(), u"sk-nova");
    EXPECT_EQ(cofre().itens.value(u"apikey_guardado"_qs), u"sk-antiga");

    cofre().falharGravacoes = false;
    // The same page and the same typed key are used again, so a failure must not leave behind a
    // state that blocks the next attempt.
    clicar(*pagina, u"salvar"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return fim.fechou; }, 20'000));
    EXPECT_EQ(cofre().itens.value(u"apikey_guardado"_qs), u"sk-nova");
    pagina.release();
}

// A long test keeps what the person changed meanwhile, and the switches show what was saved.
TEST_F(PaginaDoProvedor, EditsMadeDuringATestSurviveIt) {
    const ProviderProfile p = guardado(servidor.url() + u"/v1"_qs, u"sk-guardada"_qs);
    auto pagina = std::make_unique<ProviderPage>(nullptr, p);
    pagina->resize(1000, 900);
    pagina->show();
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->chaveCarregadaParaTeste; }));
    // The preset decides the starting value, so it is kept and the test expects its opposite
    // instead of a fixed true or false.
    const bool visaoAntes = p.supportsVision;
    QPointer<ProviderPage> viva(pagina.get());
    // The person moves a switch and a slider while the model list is being fetched.
    servidor.roteirizar("GET", u"/v1/models"_qs, [viva](const apoio::PedidoGravado&) {
        // The handler belongs to the server, which outlives the page, hence the QPointer and this
        // check.
        if (viva) {
            // click() toggles, so the test counts on a single listing request: a second one would
            // turn the switch back. The slider counts in tenths, so 15 stands for a temperature of
            // 1.5.
            viva->findChild<QCheckBox*>(u"visao"_qs)->click();
            viva->findChild<QSlider*>(u"temperatura"_qs)->setValue(15);
        }
        return apoio::Roteiro::json(200, listaDeModelos({u"m1"_qs}));
    });
    clicar(*pagina, u"testar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    EXPECT_TRUE(pagina->sucessoParaTeste) << status(*pagina).toStdString();
    // The result of the fetch has to be merged into the profile as it is when the answer arrives.
    // Writing back a copy taken when Test started would undo the switch and the slider.
    EXPECT_EQ(pagina->pParaTeste.supportsVision, !visaoAntes);
    EXPECT_EQ(pagina->pParaTeste.temperature, 1.5);
    EXPECT_EQ(pagina->pParaTeste.models, QStringList{u"m1"_qs});
    // The same holds for the profile that Test stored in the state, not just for the one in the
    // form.
    const ProviderProfile salvo = AppState::instance().provedores().provedores().first();
    EXPECT_EQ(salvo.supportsVision, !visaoAntes);
    EXPECT_EQ(salvo.temperature, 1.5);
    EXPECT_EQ(salvo.models, QStringList{u"m1"_qs});
    // Every switch shows the profile as it now is.
    const struct {
        const char* nome;
        bool valor;
    } chaves[] = {{"visao", pagina->pParaTeste.supportsVision},
                  {"pesquisarNaInternet", pagina->pParaTeste.supportsWeb},
                  {"gerarImagens", pagina->pParaTeste.supportsImageGeneration}};
    for (const auto& c : chaves) {
        auto* caixa = pagina->findChild<QCheckBox*>(QString::fromLatin1(c.nome));
        ASSERT_TRUE(caixa) << c.nome;
        EXPECT_EQ(caixa->isChecked(), c.valor) << c.nome;
    }
    EXPECT_EQ(pagina->findChild<QSlider*>(u"temperatura"_qs)->value(), 15);
}

TEST_F(PaginaDoProvedor, TheEyeShowsTheKeyAndRemoveAsksFirst) {
    const ProviderProfile p = guardado(u"https://api.openai.com/v1"_qs, u"sk-olho"_qs);
    // Refusing comes first: it leaves the profile and key that were stored once above, so the
    // accepted removal still has something to remove. In the other order the second pass would
    // start with nothing.
    for (const bool aceitar : {false, true}) {
        SCOPED_TRACE(aceitar ? "aceita" : "recusa");
        confirmar = aceitar;
        perguntas.clear();
        auto pagina = std::make_unique<ProviderPage>(nullptr, p);
        Fechamento fim;
        fim.ligar(pagina.get());
        pagina->findChild<QAction*>(u"mostrarChave"_qs)->trigger();
        EXPECT_EQ(pagina->campoChave()->echoMode(), QLineEdit::Normal);
        pagina->findChild<QAction*>(u"mostrarChave"_qs)->trigger();
        EXPECT_EQ(pagina->campoChave()->echoMode(), QLineEdit::Password);
        clicar(*pagina, u"remover"_qs);
        // When the question is refused the page never closes, so this waits the full two seconds
        // and the result is checked by the lines below instead of by an assertion here.
        apoio::girarAte([&] { return fim.fechou; }, 2'000);
        EXPECT_EQ(perguntas,
                  QStringList{u"Remover provedor? | A chave salva neste aparelho também será apagada."_qs});
        EXPECT_EQ(fim.fechou, aceitar);
        EXPECT_EQ(AppState::instance().provedores().provedores().isEmpty(), aceitar);
        EXPECT_EQ(cofre().itens.contains(u"apikey_guardado"_qs), !aceitar);
        if (aceitar) {
            // A removal closes the page with no profile, which is how the receiver can tell it
            // from a save. After a refusal the page is still alive and the unique_ptr deletes it.
            EXPECT_FALSE(fim.perfil);
            pagina.release();
        }
    }
}

TEST_F(PaginaDoProvedor, TheHouseProfileAndTheKeyLink) {
    ProviderProfile casa = presets::presetById(u"lumora"_qs)->toProfile(u"casa"_qs);
    // It is this mark on the stored profile, together with its preset, that the form meets as the
    // built-in house provider: fixed name, hidden address and key, and no Remove button.
    casa.builtin = true;
    AppState::instance().provedores().definirProvedores({casa});
    {
        ProviderPage pagina(nullptr, casa);
        pagina.resize(1000, 900);
        EXPECT_TRUE(pagina.casaEmbutida());
        EXPECT_TRUE(pagina.campoNome()->isReadOnly());
        // The page was never shown, so isVisible() would be false for all its fields.
        // isVisibleTo() tells whether the field would appear if the page were shown.
        EXPECT_FALSE(pagina.campoUrl()->isVisibleTo(&pagina));
        EXPECT_FALSE(pagina.campoChave()->isVisibleTo(&pagina));
        EXPECT_FALSE(pagina.botao(u"remover"_qs));
        EXPECT_TRUE(pagina.findChild<QLabel*>(u"notaDaCasa"_qs));
        EXPECT_TRUE(pagina.findChild<QWidget*>(u"cartaoDaCasa"_qs));
        // The house preset has no summary switch or slider.
        EXPECT_FALSE(pagina.findChild<QCheckBox*>(u"resumirAutomaticamente"_qs));
        EXPECT_FALSE(pagina.botao(u"recomendado"_qs));
    }
    // The key link opens the provider's key page; when the browser does not open, the
    // address is shown at the top of the window.
    QWidget janela;
    janela.resize(1000, 900);
    auto* pagina = new ProviderPage(presets::presetById(u"openai"_qs), std::nullopt,
                                    AppState::instance().provedores(), &janela);
    pagina->resize(1000, 900);
    QPushButton* link = pagina->botao(u"pegarChave"_qs);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), u"Pegar uma chave em platform.openai.com");
    janela.show();
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(abertos, QStringList{u"https://platform.openai.com/api-keys"_qs});
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList());
    // The same link is clicked again with the opener reporting failure. The first click had to
    // leave no notice, so the one found now comes from the failure.
    abrirFunciona = false;
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"https://platform.openai.com/api-keys"_qs});
}

TEST_F(PaginaDoProvedor, TheSummaryDefaultsToTheRecommendedValue) {
    // One slider step is 4,000 tokens: step 6 gives 24k, step 2 gives 8k, and the 15 set below
    // gives 60,000. A change to the step size would have to change both columns.
    const struct {
        const char* preset;
        int passo;
        const char* valor;
    } casos[] = {{"openai", 6, "24k"}, {"ollama", 2, "8k"}, {"groq", 4, "16k"}, {"custom", 3, "12k"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.preset);
        auto pagina = nova(c.preset);
        auto* slider = pagina->findChild<QSlider*>(u"resumirAPartirDe"_qs);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->value(), c.passo);
        EXPECT_EQ(pagina->findChild<QLabel*>(u"resumirAPartirDeValor"_qs)->text(),
                  QString::fromUtf8(c.valor));
        // chopped(1) takes the "k" off, so "24k" becomes "24 mil tokens".
        EXPECT_EQ(slider->toolTip(), QString::fromUtf8(c.valor).chopped(1) + u" mil tokens"_qs);
        slider->setValue(15);
        EXPECT_EQ(pagina->pParaTeste.resumoLimite, 60'000);
        EXPECT_EQ(pagina->findChild<QLabel*>(u"resumirAPartirDeValor"_qs)->text(), u"60k");
        // Off hides the slider; "recomendado" brings both back.
        pagina->findChild<QCheckBox*>(u"resumirAutomaticamente"_qs)->setChecked(false);
        EXPECT_EQ(pagina->pParaTeste.autoResumo, false);
        clicar(*pagina, u"recomendado"_qs);
        EXPECT_EQ(pagina->pParaTeste.autoResumo, true);
        EXPECT_EQ(pagina->pParaTeste.resumoLimite,
                  models::limiteDeResumoRecomendado(QString::fromUtf8(c.preset)));
        // The slider is looked up again because turning the summary off and on may have replaced
        // the widget, so the earlier pointer is not used here.
        EXPECT_EQ(pagina->findChild<QSlider*>(u"resumirAPartirDe"_qs)->value(), c.passo);
    }
}

TEST_F(PaginaDoProvedor, TheVisibleModelsFieldStoresTheSheetsChoice) {
    servidor.roteirizar("GET", u"/v1/models"_qs, apoio::Roteiro::json(200, "{}"));
    ProviderProfile p = guardado(servidor.url() + u"/v1"_qs, u"sk"_qs);
    // The models are added to the local copy after it was stored. The page gets them through the
    // profile handed to it, while the store still holds the list without them.
    for (int i = 1; i <= 12; ++i)
        p.models << u"m"_qs + QString::number(i);
    QWidget janela;
    janela.resize(1000, 900);
    auto* pagina = new ProviderPage(nullptr, p, AppState::instance().provedores(), &janela);
    pagina->resize(1000, 900);
    janela.show();
    EXPECT_EQ(pagina->textoDosVisiveis(), u"Todos (12)");

    // The rows run in order on one page and build on each other: the first sets a filter of three,
    // the second must leave that filter alone, and the third clears it. Models marked as m3, m1,
    // m7 are stored in list order, m1, m3, m7; marking all twelve stores no filter at all instead
    // of a list of twelve.
    const struct {
        const char* caso;
        std::function<void(VisiveisSheet&)> fazer;
        bool aplicar;
        const char* texto;
        std::optional<QStringList> guardado;
    } casos[] = {
        {"três de doze",
         [](VisiveisSheet& s) {
             s.desmarcarTodos();
             for (const char* m : {"m3", "m1", "m7"})
                 s.alternar(QString::fromUtf8(m), true);
         },
         true, "3/12", QStringList{u"m1"_qs, u"m3"_qs, u"m7"_qs}},
        {"cancelar não muda nada", [](VisiveisSheet& s) { s.desmarcarTodos(); }, false, "3/12",
         QStringList{u"m1"_qs, u"m3"_qs, u"m7"_qs}},
        {"todos de novo limpa o filtro", [](VisiveisSheet& s) { s.marcarTodos(); }, true, "Todos (12)",
         std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTest::mouseClick(pagina->botao(u"modelosQueAparecem"_qs), Qt::LeftButton);
        VisiveisSheet* folha = nullptr;
        ASSERT_TRUE(apoio::girarAte([&] {
            return largura::painelAberto(&janela) &&
                   (folha = largura::painelAberto(&janela)->findChild<VisiveisSheet*>()) != nullptr;
        }));
        c.fazer(*folha);
        auto* botao = folha->findChild<QPushButton*>(c.aplicar ? u"aplicar"_qs : u"cancelar"_qs);
        // A click goes to the middle of the button, so it must have been laid out first; right
        // after the sheet is found it may still have no width.
        ASSERT_TRUE(apoio::girarAte([&] { return botao->isVisible() && botao->width() > 0; }));
        QTest::mouseClick(botao, Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }));
        // The panel can be gone a turn before the page takes up the choice, and the cancelled row
        // has no change to wait for, so the loop runs a fixed 20 ms for all rows.
        apoio::girarAte([] { return false; }, 20);
        EXPECT_EQ(pagina->textoDosVisiveis(), QString::fromUtf8(c.texto));
        EXPECT_EQ(pagina->botao(u"modelosQueAparecem"_qs)->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(pagina->pParaTeste.modelosVisiveis, c.guardado);
    }
}

TEST_F(PaginaDoProvedor, PickingTheDefaultModel) {
    ProviderProfile p = guardado(u"https://api.openai.com/v1"_qs, u"sk"_qs);
    p.models = {u"gpt-4o"_qs, u"gpt-4o-mini"_qs, u"o3"_qs};
    p.model = u"o3"_qs;
    QWidget janela;
    ProviderPage* pagina = nullptr;
    ModelSheet* folha = abrirModelos(janela, p, {1000, 900}, pagina);
    ASSERT_NE(folha, nullptr);
    EXPECT_EQ(folha->selecionado(), u"o3"_qs);
    // Typed in capitals to show that the filter ignores case. The current model, o3, does not
    // match, so the sheet has no selection while the filter hides it.
    folha->definirFiltro(u"MINI"_qs);
    EXPECT_EQ(folha->listados(), QStringList{u"gpt-4o-mini"_qs});
    EXPECT_FALSE(folha->selecionado());
    auto* lista = folha->findChild<QListWidget*>();
    ASSERT_EQ(lista->count(), 1);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return lista->isVisible() && lista->visualItemRect(lista->item(0)).height() > 0; }));
    // Enter on the row chooses it, as a click does.
    lista->setCurrentRow(0);
    QStringList escolhidos;
    QObject::connect(folha, &ModelSheet::escolheu, [&](const QString& m) { escolhidos << m; });
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(escolhidos, QStringList{u"gpt-4o-mini"_qs});
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&janela) == nullptr; }));
    // The field is written after the panel closes, so the test waits for the old value to go
    // before comparing.
    apoio::girarAte([&] { return pagina->campoModelo()->text() != u"o3"; }, 2'000);
    EXPECT_EQ(pagina->campoModelo()->text().toStdString(), "gpt-4o-mini");
}

// The search button on an empty list fetches it first: with one model the test fills it in and
// no picker rises by itself afterwards; with more the picker opens to choose.
TEST_F(PaginaDoProvedor, TheSearchButtonOpensThePickerOnlyWhenThereIsAChoice) {
    const struct {
        const char* caso;
        QStringList modelos;
        const char* campo;
        bool abre;
    } casos[] = {
        {"one model", {u"unico"_qs}, "unico", false},
        {"two models", {u"alfa"_qs, u"beta"_qs}, "alfa", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        servidor.roteirizar("GET", u"/v1/models"_qs, apoio::Roteiro::json(200, listaDeModelos(c.modelos)));
        QWidget janela;
        janela.resize(1000, 900);
        auto* pagina = new ProviderPage(nullptr, presets::presetById(u"custom"_qs)->toProfile(u"novo"_qs),
                                        AppState::instance().provedores(), &janela);
        pagina->resize(1000, 900);
        janela.show();
        // The profile was never stored, and the model is emptied below, so a fetched list can fill
        // in its first entry: "unico" in one row, "alfa" in the other.
        digitar(pagina->campoUrl(), servidor.url() + u"/v1"_qs);
        digitar(pagina->campoChave(), u"sk-teste"_qs);
        digitar(pagina->campoModelo(), QString());
        // The premise of the test: with models already known the button would open the list
        // without fetching anything.
        ASSERT_TRUE(pagina->pParaTeste.models.isEmpty());
        pagina->findChild<QAction*>(u"buscarModelos"_qs)->trigger();
        ASSERT_TRUE(esperarLivre(*pagina));
        // The wait differs by row. A picker that should open gets up to five seconds, while one
        // that should not is given 300 ms to appear by mistake.
        apoio::girarAte([&] { return largura::painelAberto(&janela) != nullptr; }, c.abre ? 5'000 : 300);
        EXPECT_EQ(pagina->campoModelo()->text(), QString::fromUtf8(c.campo));
        EXPECT_EQ(largura::painelAberto(&janela) != nullptr, c.abre);
        if (auto* painel = largura::painelAberto(&janela)) {
            EXPECT_NE(painel->findChild<ModelSheet*>(), nullptr);
            painel->fechar();
        }
    }
}

TEST_F(PaginaDoProvedor, OnANarrowWindowTheModelListIsASheetPulledUpToItsLimit) {
    ProviderProfile p = guardado(u"https://api.openai.com/v1"_qs, u"sk"_qs);
    // Sixty rows do not fit even in the sheet at its tallest, so the list still has something to
    // scroll when the sheet has reached its limit.
    for (int i = 1; i <= 60; ++i)
        p.models << u"modelo-"_qs + QString::number(i);
    p.model = u"modelo-3"_qs;
    QWidget janela;
    ProviderPage* pagina = nullptr;
    ModelSheet* folha = abrirModelos(janela, p, {600, 800}, pagina);
    ASSERT_NE(folha, nullptr);
    QFrame* moldura = largura::painelAberto(&janela)->moldura();
    // The sheet's own height (its frame adds its border).
    const auto altura = [&] {
        // Resizing goes through posted layout events. They are delivered before the height is
        // read, otherwise the frame and the sheet could be measured at different moments.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        EXPECT_EQ(moldura->contentsRect().height(), folha->height()) << "the frame follows its sheet";
        return folha->height();
    };
    // Opens at 0.7 of the window, standing on its bottom margin.
    EXPECT_EQ(folha->fracao(), ModelSheet::kAberta);
    // 0.7 of the 800 px window is 560. The bottom edge is 800 minus a margin of 16, and one less
    // because QRect::bottom() names the last row inside the rectangle.
    EXPECT_EQ(altura(), 560);
    EXPECT_EQ(moldura->geometry().bottom(), 800 - 16 - 1);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(&janela, escuro ? u"lista_de_modelos_folha_escuro"_qs
                                             : u"lista_de_modelos_folha_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // The list scrolls together with the sheet: the sheet rises first, then the list moves.
    auto* lista = folha->findChild<QListWidget*>();
    QScrollBar* barra = lista->verticalScrollBar();
    const auto rodar = [&](int passo) {
        // An angle delta of 120 is one notch of an ordinary wheel, negative when turned towards
        // the person. The event goes to the list's viewport, the widget that receives the wheel in
        // a scroll area.
        QWheelEvent roda(QPointF(20, 20), lista->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                         QPoint(0, passo), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(lista->viewport(), &roda);
    };
    rodar(-120);
    // One notch moves the sheet by 60 px: 560 becomes 620, then 680, and the third would give 740
    // but stops at 736, which is 0.92 of 800. Up to there the scroll bar must stay at 0.
    EXPECT_EQ(altura(), 620);
    EXPECT_EQ(barra->value(), 0);
    rodar(-120);
    rodar(-120);
    EXPECT_EQ(altura(), 736) << "0.92 of the window at most";
    EXPECT_EQ(barra->value(), 0);
    rodar(-120);
    EXPECT_EQ(altura(), 736);
    EXPECT_GT(barra->value(), 0) << "at its limit the sheet lets the list scroll";
    // Back up: the list first, then, at its top, the sheet lowers.
    while (barra->value() > 0)
        rodar(120);
    EXPECT_EQ(altura(), 736);
    rodar(120);
    EXPECT_EQ(altura(), 676);

    // The handle follows the pointer between 0.25 and 0.92 of the window.
    QWidget* zona = folha->findChild<QWidget*>(u"zonaDoPegador"_qs);
    ASSERT_NE(zona, nullptr);
    const QPoint meio = zona->rect().center();
    // The handle moves with the sheet, so positions are kept in screen coordinates and turned back
    // into the handle's own at each event. Fixed local positions would shift with the very
    // movement under test.
    const int y0 = zona->mapToGlobal(meio).y();
    bool preso = false;
    const auto mouse = [&](QEvent::Type tipo, int y) {
        // A press sets the held state, a release clears it and a move leaves it as it is. That
        // matches Qt's convention, where a move names no button of its own and reports the held
        // ones, and a release no longer counts the released one.
        if (tipo != QEvent::MouseMove) preso = tipo == QEvent::MouseButtonPress;
        const QPointF global(zona->mapToGlobal(meio).x(), y);
        QMouseEvent e(tipo, zona->mapFromGlobal(global), global,
                      tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      preso ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zona, &e);
    };
    // The drag starts with the sheet at 676, and the height is 676 plus the way the pointer went
    // up since the press, held between 200 and 736. At y0 - 200 that would be 876, so 736; at y0 -
    // 150 still 826, so 736 again. Counting from one move to the next would already have lowered
    // the sheet by 50 there. At y0 - 20 it is 696, and at y0 + 700 it stops at 200.
    const struct {
        int y;
        int altura;
    } passos[] = {
        {y0 - 40, 716},  {y0 - 200, 736}, // held at the limit
        {y0 - 150, 736},                  // the pointer has not come back to the sheet yet
        {y0 - 20, 696},  {y0 + 700, 200}, // 0.25 of the window at least
    };
    mouse(QEvent::MouseButtonPress, y0);
    for (const auto& passo : passos) {
        mouse(QEvent::MouseMove, passo.y);
        EXPECT_EQ(altura(), passo.altura) << passo.y - y0;
        EXPECT_EQ(moldura->geometry().bottom(), 800 - 16 - 1);
    }
    mouse(QEvent::MouseButtonRelease, y0 + 700);
    mouse(QEvent::MouseMove, y0);
    EXPECT_EQ(altura(), 200) << "a move after the release pulls nothing";
    EXPECT_DOUBLE_EQ(folha->fracao(), 0.25);
    // The window grows: the sheet keeps its share.
    janela.resize(600, 1000);
    EXPECT_EQ(altura(), 250);
}

// Needs the three local server ports.
struct BuscaLocalNaPagina : apoio::PortasLocais {
    void SetUp() override {
        apoio::PortasLocais::SetUp();
        // A skip raised in the base class returns only from the base SetUp, so it has to be
        // checked here before going on.
        if (IsSkipped()) return;
        // Time stands still, so a busy machine never pushes a stand-in past the probe limits.
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
    }
    void TearDown() override {
        // The root is renewed first, while what the base fixture provides still exists. gtest
        // calls TearDown after a skipped SetUp too, so both steps must cope with a setup that
        // stopped early.
        apoio::raizNova();
        apoio::PortasLocais::TearDown();
    }
};

TEST_F(BuscaLocalNaPagina, FindsTheServerOfItsPresetOrSaysHowToStartIt) {
    ProviderPage pagina(presets::presetById(u"ollama"_qs));
    pagina.resize(1000, 900);
    ASSERT_TRUE(pagina.botao(u"encontrarAutomaticamente"_qs));
    // Nothing listening: every connection is dropped.
    QTest::mouseClick(pagina.botao(u"encontrarAutomaticamente"_qs), Qt::LeftButton);
    // The page is busy as soon as the click returns, before the event loop has turned, so the wait
    // below cannot pass before the search has begun.
    EXPECT_TRUE(pagina.ocupadoParaTeste);
    EXPECT_EQ(status(pagina), u"Procurando servidores neste computador…");
    ASSERT_TRUE(esperarLivre(pagina));
    EXPECT_FALSE(pagina.sucessoParaTeste);
    EXPECT_EQ(status(pagina),
              u"Não encontrei esse servidor no computador. Abra o programa, inicie o servidor local "
              u"e tente novamente.");

    manipuladores[0] = json(R"({"models":[{"name":"llama3.1:8b"},{"name":"qwen2.5-coder"}]})");
    manipuladores[1] = json(R"({"data":[{"id":"outro"}]})");
    // A wrong address is put in first, to prove that the one found replaces what the field held.
    pagina.campoUrl()->setText(u"http://errado/v1"_qs);
    QTest::mouseClick(pagina.botao(u"encontrarAutomaticamente"_qs), Qt::LeftButton);
    ASSERT_TRUE(esperarLivre(pagina));
    EXPECT_TRUE(pagina.sucessoParaTeste);
    EXPECT_EQ(status(pagina), u"Ollama encontrado · 2 modelo(s).");
    EXPECT_EQ(pagina.campoUrl()->text(), u"http://127.0.0.1:11434/v1");
    EXPECT_EQ(pagina.campoModelo()->text(), u"llama3.1:8b");
    EXPECT_EQ(pagina.pParaTeste.models, (QStringList{u"llama3.1:8b"_qs, u"qwen2.5-coder"_qs}));
    // Only its own preset's server was probed.
    EXPECT_TRUE(caminhos[1].isEmpty());
}

TEST_F(PaginaDoProvedor, AChosenPresetLeadsFromTheOnboardingToASavedActiveProvider) {
    servidor.roteirizar("GET", u"/v1/models"_qs,
                        apoio::Roteiro::json(200, listaDeModelos({u"a"_qs, u"b"_qs, u"c"_qs})));
    QWidget janela;
    janela.resize(1000, 900);
    auto* coluna = new QVBoxLayout(&janela);
    auto* nav = new Navegador;
    coluna->addWidget(nav);
    nav->definirInicio(new OnboardingPage);
    janela.show();

    QTest::mouseClick(nav->findChild<QPushButton*>(u"escolherProvedor"_qs), Qt::LeftButton);
    SeletorDeProvedor* seletor = nullptr;
    // The selector arrives through navigation, so it is looked for again at each turn and must
    // also be visible before its rows are clicked.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (seletor = janela.findChild<SeletorDeProvedor*>()) && seletor->isVisible(); }));
    LinhaDePreset* custom = nullptr;
    for (LinhaDePreset* l : seletor->linhas())
        if (l->preset().id == u"custom") custom = l;
    ASSERT_TRUE(custom);
    QTest::mouseClick(custom, Qt::LeftButton);
    ProviderPage* pagina = nullptr;
    // The cast gives null while the current page is of another type, so this waits for the
    // navigation to end and fetches the page in one step.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (pagina = qobject_cast<ProviderPage*>(nav->paginaAtual())) != nullptr; }));
    EXPECT_EQ(pagina->pParaTeste.presetId, u"custom"_qs);

    digitar(pagina->campoUrl(), servidor.url() + u"/v1"_qs);
    digitar(pagina->campoChave(), u"sk-estrada"_qs);
    clicar(*pagina, u"testar"_qs);
    ASSERT_TRUE(esperarLivre(*pagina));
    EXPECT_EQ(pagina->campoModelo()->text(), u"a");
    clicar(*pagina, u"salvar"_qs);
    // Here the navigator shows that the page closed. The status is read only if the wait failed,
    // when the form is still the current page and therefore still exists.
    ASSERT_TRUE(apoio::girarAte([&] { return !qobject_cast<ProviderPage*>(nav->paginaAtual()); }, 20'000))
        << status(*pagina).toStdString();
    ASSERT_TRUE(AppState::instance().provedores().temProvedorConfigurado());
    const auto ativo = AppState::instance().provedores().provedorAtivo();
    ASSERT_TRUE(ativo);
    EXPECT_EQ(ativo->baseUrl, servidor.url() + u"/v1"_qs);
    EXPECT_EQ(ativo->model, u"a");
    // The key is read back through the providers instead of the vault's entries, the way a later
    // request would get it.
    EXPECT_EQ(apoio::aguardar(AppState::instance().provedores().chaveDoPerfil(ativo->id)), u"sk-estrada");
}

TEST_F(PaginaDoProvedor, ScreensToLookAtAndEveryTextTranslated) {
    ProviderProfile editado = presets::presetById(u"openai"_qs)->toProfile(u"ed"_qs);
    editado.models = {u"gpt-4o"_qs, u"gpt-4o-mini"_qs};
    editado.model = u"gpt-4o"_qs;
    // Gives the model a failed check with one passed and one failed proof, so that the captured
    // form and the translation check include what the page draws for it.
    editado.modelInfo[std::string("gpt-4o")]["certificacao_code"] = {
        {"estado", "reprovado"},
        {"motivo", "A sonda não recebeu tool calling."},
        {"quando", "2025-03-07T14:05:00Z"},
        {"provas",
         {{"ferramentas", {{"aprovado", false}, {"detalhe", "sem chamada"}}},
          {"streaming", {{"aprovado", true}, {"detalhe", "ok"}}}}}};
    AppState::instance().provedores().definirProvedores({editado});
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString sufixo = escuro ? u"_escuro"_qs : u"_claro"_qs;
        for (const int largura : {1000, 700}) {
            ProviderPage pagina(presets::presetById(u"lumora"_qs));
            pagina.resize(largura, 1500);
            pagina.show();
            pagina.pParaTeste.models = {u"Lumora"_qs};
            apoio::girarAte([] { return false; }, 30);
            apoio::salvarCaptura(&pagina, u"provedor_novo_"_qs + QString::number(largura) + sufixo);
        }
        ProviderPage pagina(nullptr, editado);
        pagina.resize(1000, 1700);
        pagina.show();
        // Save with no address is refused, so the capture also shows the form with its error
        // message.
        digitar(pagina.campoUrl(), QString());
        clicar(pagina, u"salvar"_qs);
        apoio::girarAte([] { return false; }, 30);
        apoio::salvarCaptura(&pagina, u"provedor_editado"_qs + sufixo);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // The same screens in the other languages show no Portuguese left behind.
    const QStringList nomes{u"OpenAI"_qs,
                            u"Lumora (Talvex)"_qs,
                            u"Lumora"_qs,
                            u"Streaming"_qs,
                            u"gpt-4o"_qs,
                            u"https://api.openai.com/v1"_qs,
                            u"https://api.lumora.talvex.app/v1"_qs,
                            u"Code"_qs,
                            u"24k"_qs,
                            u"sem chamada"_qs,
                            u"ok"_qs};
    // Spanish shares many words with Portuguese; English and Japanese show any row left out.
    for (const char* codigo : {"en", "ja"}) {
        SCOPED_TRACE(codigo);
        // A function that builds the page is passed instead of a finished page, so the helper
        // decides when the texts are made. The house form is checked apart because it shows a card
        // and notes the edited profile does not.
        const auto sobras = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                auto p = std::make_unique<ProviderPage>(nullptr, editado);
                p->resize(1000, 1700);
                return p;
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
        const auto sobrasDaCasa = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                auto p = std::make_unique<ProviderPage>(presets::presetById(u"lumora"_qs));
                p->resize(700, 1500);
                return p;
            },
            QString::fromUtf8(codigo), nomes);
        EXPECT_TRUE(sobrasDaCasa.isEmpty()) << sobrasDaCasa.join(u" | "_qs).toStdString();
    }
}

// The temperature is written with the language's own decimal mark, at first and as it moves.
TEST_F(PaginaDoProvedor, TheTemperatureUsesTheLanguagesDecimalMark) {
    const struct {
        const char* codigo;
        const char* inicial;
        const char* movida;
    } casos[] = {{"pt", "0,7", "1,5"}, {"es", "0,7", "1,5"}, {"en", "0.7", "1.5"}, {"ja", "0.7", "1.5"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        // The language is set before the page is built, for the first text is written during
        // construction. The slider moved below then checks the second path, where the label is
        // rewritten: 15 tenths must read 1,5 or 1.5.
        Idioma::aplicar(QString::fromLatin1(caso.codigo));
        ProviderPage pagina(presets::presetById(u"openai"_qs));
        pagina.resize(1000, 1500);
        pagina.show();
        auto* valor = pagina.findChild<QLabel*>(u"temperaturaValor"_qs);
        ASSERT_NE(valor, nullptr);
        EXPECT_EQ(valor->text(), QString::fromLatin1(caso.inicial));
        pagina.findChild<QSlider*>(u"temperatura"_qs)->setValue(15);
        EXPECT_EQ(valor->text(), QString::fromLatin1(caso.movida));
    }
    apoio::refazerIdioma();
}

// A failed Save leaves Save where the person clicked it: the status box it adds above the
// buttons and the focus leaving the disabled button while the save runs never scroll the
// form so that Save sits half outside the view.
TEST_F(PaginaDoProvedor, AFailedSaveKeepsSaveWholeInTheView) {
    auto pagina = nova("custom");
    pagina->resize(1000, 700);
    pagina->show();
    pagina->activateWindow();
    // Focus moves only inside an active window, and the jump this test guards against can come
    // from such a move.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pagina.get()));
    auto* rolagem = pagina->findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem);
    digitar(pagina->campoChave(), u"sk-1"_qs);
    digitar(pagina->campoUrl(), u"http://127.0.0.1:9/v1"_qs);
    // True only when the whole button lies inside the viewport; a button cut by one pixel fails,
    // and so does a missing one.
    const auto inteiroNaVista = [&] {
        QPushButton* b = pagina->botao(u"salvar"_qs);
        if (!b) return false;
        const QRect r(b->mapTo(rolagem->viewport(), QPoint(0, 0)), b->size());
        return rolagem->viewport()->rect().contains(r);
    };
    // The two failures take different paths: an empty address is refused before any work begins,
    // while with an address the save runs and fails at the vault. The address is typed again for
    // the second pass because the first one cleared it.
    for (const bool cofreFalha : {false, true}) {
        SCOPED_TRACE(cofreFalha ? "the vault fails" : "the address is refused");
        if (!cofreFalha) digitar(pagina->campoUrl(), QString());
        else digitar(pagina->campoUrl(), u"http://127.0.0.1:9/v1"_qs);
        cofre().falharGravacoes = cofreFalha;
        rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
        apoio::girarAte([] { return false; }, 30);
        ASSERT_TRUE(inteiroNaVista());
        // Save gets the focus so that disabling it during the save pushes the focus elsewhere,
        // which is what could make the scroll area follow.
        pagina->botao(u"salvar"_qs)->setFocus();
        clicar(*pagina, u"salvar"_qs);
        ASSERT_TRUE(esperarLivre(*pagina));
        // A refused address may never make the page busy, so the wait above can return at once.
        // This time lets the new status box be laid out before the position is measured again.
        apoio::girarAte([] { return false; }, 100);
        EXPECT_FALSE(pagina->sucessoParaTeste);
        EXPECT_FALSE(status(*pagina).isEmpty());
        EXPECT_TRUE(inteiroNaVista()) << "scrolled to " << rolagem->verticalScrollBar()->value() << " of "
                                      << rolagem->verticalScrollBar()->maximum();
    }
    cofre().falharGravacoes = false;
}

// On a window 900 px tall, wide and narrow, the form scrolls down to Test and Save, both
// whole in the view and working; a server of the person's own shows a neutral example
// address, a known service's form the house address.
TEST_F(PaginaDoProvedor, TestAndSaveAreReachableOnAWindow900PixelsTall) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const int largura : {1000, 600}) {
            SCOPED_TRACE(largura);
            auto pagina = nova("custom");
            pagina->resize(largura, 900);
            pagina->show();
            apoio::girarAte([] { return false; }, 30);
            EXPECT_EQ(pagina->campoUrl()->placeholderText(), u"https://api.example.com/v1");
            auto* rolagem = pagina->findChild<QScrollArea*>();
            ASSERT_TRUE(rolagem);
            // Goes to the end of the form, where both buttons must then be whole in the view at
            // either width.
            rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
            apoio::girarAte([] { return false; }, 30);
            for (const QString& nome : {u"testar"_qs, u"salvar"_qs}) {
                QPushButton* b = pagina->botao(nome);
                ASSERT_TRUE(b) << nome.toStdString();
                const QRect r(b->mapTo(rolagem->viewport(), QPoint(0, 0)), b->size());
                EXPECT_TRUE(rolagem->viewport()->rect().contains(r)) << nome.toStdString();
                EXPECT_TRUE(b->isVisible() && b->isEnabled()) << nome.toStdString();
            }
            EXPECT_EQ(apoio::cortados(pagina.get()), QStringList());
            apoio::salvarCaptura(pagina.get(), u"provedor_900_"_qs + QString::number(largura) +
                                                   (escuro ? u"_escuro"_qs : u"_claro"_qs));
            // The button reached is the one that acts: Save with no address says what is missing.
            digitar(pagina->campoChave(), u"sk-1"_qs);
            clicar(*pagina, u"salvar"_qs);
            apoio::girarAte([] { return false; }, 30);
            EXPECT_FALSE(status(*pagina).isEmpty());
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // The page is a temporary that lives until the comparison ends, which is enough because
    // placeholderText() returns its own copy.
    EXPECT_EQ(nova("openai")->campoUrl()->placeholderText(), u"https://api.lumora.talvex.app/v1");
}
