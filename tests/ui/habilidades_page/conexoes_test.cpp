#include "ui/habilidades_page/habilidades_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conectores_oficiais/conectores_oficiais.h"
#include "ui/habilidades_page/dialogos_de_conexao.h"
#include <QScopeGuard>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace habilidades_page;

namespace {

Json jc(const char* texto) {
    return json::ler(std::string_view(texto));
}

} // namespace

// ---- Provider groups, their order, labels and what the flows read of the server's answers

TEST(GruposDeConexao, ItemsFoldIntoRankedProviderGroupsInFirstSeenOrder) {
    struct Caso {
        const char* item;
        const char* grupo;
    };
    const std::vector<Caso> casos = {
        {R"({"id":"google_gmail"})", "Google"},
        {R"({"id":"whatsapp"})", "Meta"},
        {R"({"id":"facebook_paginas"})", "Meta"},
        {R"({"id":"meta_paginas"})", "Meta"},
        {R"({"id":"instagram"})", "Outros"},
        {R"({"nome":"sem id"})", "Outros"},
        {R"({"id":"google_gmail","grupo":"  Google Workspace "})", "Google Workspace"},
        {R"({"id":"whatsapp","grupo":"Facebook e Instagram"})", "Facebook e Instagram"},
        {R"({"id":"x","grupo":"   "})", "Outros"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(provedorDe(jc(c.item)), QString::fromUtf8(c.grupo));
    }
    const QList<GrupoDeConexao> g = porProvedor({
        jc(R"({"id":"z1","grupo":"Zeta"})"),
        jc(R"({"id":"whatsapp","tipo":"conectar"})"),
        jc(R"({"id":"github","grupo":"GitHub","tipo":"conectar","conectado":true,"conta":" octo "})"),
        jc(R"({"id":"a1","grupo":"Alfa"})"),
        jc(R"({"id":"database_read","grupo":"Bancos de dados","conta":""})"),
        jc(R"({"id":"email_privado","grupo":"E-mail privado","tipo":"conectar","conectado":"true"})"),
        jc(R"({"id":"fb","grupo":"Facebook e Instagram"})"),
        jc(R"({"id":"google_drive","grupo":"Google Workspace","conta":"ana@x.com"})"),
        jc(R"({"id":"google_gmail","conta":"outra@x.com"})"),
        jc(R"({"id":"z2","grupo":"Zeta","conta":"z@x"})"),
    });
    QStringList nomes;
    for (const GrupoDeConexao& x : g)
        nomes << x.nome;
    EXPECT_EQ(nomes,
              (QStringList{u"Google Workspace"_s, u"Google"_s, u"E-mail privado"_s, u"Bancos de dados"_s,
                           u"GitHub"_s, u"Meta"_s, u"Facebook e Instagram"_s, u"Zeta"_s, u"Alfa"_s}));
    EXPECT_EQ(g[4].conta, u"octo"_s);
    EXPECT_TRUE(g[4].conectado());
    EXPECT_FALSE(g[4].faltaConectar);
    // "conectado" counts only as the boolean true.
    EXPECT_TRUE(g[2].faltaConectar);
    EXPECT_FALSE(g[2].conectado());
    EXPECT_EQ(g[7].itens.size(), 2);
    EXPECT_EQ(g[7].conta, u"z@x"_s);
    EXPECT_TRUE(g[5].faltaConectar);
    EXPECT_EQ(ordemDoProvedor(u"Google qualquer"_s), 0);
    EXPECT_EQ(chaveDoStatus(u"Google Workspace"_s), u"Google"_s);
    EXPECT_FALSE(conectavel(u"Outros"_s));
    EXPECT_EQ(rotuloConectar(u"Google Workspace"_s, true), u"Abrindo o Google..."_s);
    EXPECT_EQ(rotuloConectar(u"E-mail privado"_s, true), u"Conectar e-mail privado"_s);
    EXPECT_EQ(rotuloDesconectar(u"Facebook e Instagram"_s), u"Desconectar uma Página ou Instagram"_s);
    EXPECT_EQ(iconeDaHabilidade(u"google_docs"_s), iconeDaHabilidade(u"google_drive"_s));
    EXPECT_EQ(iconeDaHabilidade(u"desconhecida"_s), u"blocos"_s);
}

TEST(GruposDeConexao, PollOutcomesConsentPagesPortsAndTheNumbersOfTheWholeCatalogue) {
    struct Caso {
        const char* resposta;
        const char* resultado;
        const char* ultimoErro;
    };
    const std::vector<Caso> casos = {
        {R"({"status":"done","result":{"modo":"coexistencia"}})", "success", ""},
        {R"({"status":"done","result":{"modo":"api"}})",
         "error:A conexão concluída não é do WhatsApp Business do celular", ""},
        {R"({"status":"done","result":"coexistencia"})",
         "error:A conexão concluída não é do WhatsApp Business do celular", ""},
        {R"({"status":"error","error":"negado"})", "error:negado", ""},
        {R"({"status":"error"})", "error:", ""},
        {R"({"status":"pending","ultimo_erro":"  número em uso  "})", "pending", "número em uso"},
        {R"({})", "pending", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        QString ultimo;
        EXPECT_EQ(resultadoDaCoexistencia(jc(c.resposta), &ultimo), QString::fromUtf8(c.resultado));
        EXPECT_EQ(ultimo, QString::fromUtf8(c.ultimoErro));
    }
    EXPECT_EQ(resultadoDoEstadoSimples(jc(R"({"conectado":"true"})")), u"pending"_s);
    EXPECT_EQ(resultadoDoEstadoSimples(jc(R"({"conectado":true})")), u"success"_s);
    // Only an https page with a host goes to the browser.
    for (const auto& [url, aceita] :
         std::vector<std::pair<QString, bool>>{{u"https://accounts.example.com/o/oauth2?x=1"_s, true},
                                               {u"http://accounts.example.com/"_s, false},
                                               {u"javascript:alert(1)"_s, false},
                                               {u"file:///etc/passwd"_s, false},
                                               {u"https://user:senha@evil.example/"_s, false},
                                               {u"https:///semhost"_s, false},
                                               {u" https://x.example/"_s, false},
                                               {u""_s, false}}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(abrir_externo::paginaHttps(url).has_value(), aceita);
    }
    EXPECT_EQ(portaOu(u" 3307 "_s, 5432), 3307);
    EXPECT_EQ(portaOu(u"abc"_s, 5432), 5432);
    EXPECT_EQ(portaOu(u""_s, 993), 993);
    const QList<Json> catalogo = {
        jc(R"({"id":"whatsapp","numeros":[{"phone_number_id":"1","pista":"1111"},3,{"phone_number_id":"2","nome":"Loja","pista":"2222"}]})"),
        jc(R"({"id":"meta_paginas","pode_conectar_mais":true,"contas_meta":[{"id":"p1","canal":"instagram","nome":"Ana"},{"id":"p2","canal":"messenger"}]})"),
    };
    const QList<Json> numeros = numerosWhatsapp(catalogo);
    ASSERT_EQ(numeros.size(), 2);
    EXPECT_EQ(rotuloDoNumero(numeros[0]), u"WhatsApp · •••• 1111"_s);
    EXPECT_EQ(rotuloDoNumero(numeros[1]), u"Loja · •••• 2222"_s);
    const QList<Json> contas = contasMeta(catalogo);
    ASSERT_EQ(contas.size(), 2);
    EXPECT_EQ(rotuloDaContaMeta(contas[0]), u"Instagram · Ana"_s);
    EXPECT_EQ(rotuloDaContaMeta(contas[1]), u"Messenger · "_s);
    EXPECT_TRUE(podeConectarMais(catalogo, "meta_paginas"));
    EXPECT_FALSE(podeConectarMais(catalogo, "whatsapp"));
}

// ---- The connections tab against the account server's stand-in

namespace {

class ConexoesDaPagina : public ::testing::Test {
public:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        semear();
    }
    // A fresh stand-in with the account's connections catalogue.
    void semear() {
        servidor = std::make_unique<apoio::ContaSimulada>();
        dados().habilidades = {
            jc(R"({"id":"google_gmail","nome":"Gmail","categoria":"conexao","tipo":"conectar"})"),
            jc(R"({"id":"google_agenda","nome":"Agenda","categoria":"conexao","tipo":"conectar","disponivel":true})"),
            jc(R"({"id":"github","nome":"GitHub","categoria":"conexao","grupo":"GitHub","tipo":"conectar"})"),
            jc(R"({"id":"whatsapp","nome":"WhatsApp","categoria":"conexao","tipo":"conectar"})"),
            jc(R"({"id":"database_read","nome":"Banco"})"),
            jc(R"({"id":"email_privado","nome":"E-mail","categoria":"conexao","grupo":"E-mail privado","tipo":"conectar"})"),
            jc(R"({"id":"x1","nome":"Um","categoria":"conexao","tipo":"conectar"})"),
            jc(R"({"id":"x2","nome":"Dois","categoria":"conexao"})"),
            jc(R"({"id":"x3","nome":"Três","categoria":"conexao"})"),
        };
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        servidor.reset();
        relogio::RelogioManual::desinstalar();
    }
    apoio::DadosDaConta& dados() { return *servidor->dadosDe(u"conta-principal"_s); }
    HabilidadesPage::Servicos servicos() {
        HabilidadesPage::Servicos s;
        const QString base = servidor->base();
        s.cliente = [this, base]() -> QCoro::Task<std::optional<ZuSync>> {
            if (!entrou) co_return std::nullopt;
            co_return ZuSync(base, u"chave-principal"_s);
        };
        s.carregarCatalogo = [base]() -> QCoro::Task<Json> {
            co_return co_await ZuSync(base, u"chave-principal"_s).habilidades();
        };
        s.ligarHabilidade = [base](QString id, bool ligar) -> QCoro::Task<Json> {
            co_return co_await ZuSync(base, u"chave-principal"_s).ligarHabilidade(id, ligar);
        };
        s.recarregarFerramentasDaCasa = [this]() -> QCoro::Task<> {
            ++recargas;
            co_return;
        };
        s.abrirNoNavegador = [this](const QUrl& url) {
            abertas << url;
            return navegadorAbre;
        };
        s.recarregarContasDasMensagens = [this] { ++contasRecarregadas; };
        s.ultimoCatalogo = &ultimo;
        return s;
    }
    std::unique_ptr<HabilidadesPage> abrir() {
        HabilidadesPage::Opcoes o;
        o.abaInicial = 1;
        auto p = std::make_unique<HabilidadesPage>(servicos(), o);
        p->resize(760, 760);
        p->show();
        EXPECT_TRUE(apoio::girarAte([&] { return !p->carregando(); }));
        return p;
    }
    template <typename T = QWidget> T* achar(QWidget* raiz, const QString& nome) {
        QCoreApplication::processEvents();
        for (T* w : raiz->window()->findChildren<T*>(nome))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QWidget* linha(QWidget* p, const QString& grupo) { return achar(p, u"conexao-"_s + grupo); }
    QString status(QWidget* p, const QString& grupo) {
        QWidget* l = linha(p, grupo);
        return l ? l->findChild<QLabel*>(u"conexao-status"_s)->text() : QString();
    }
    void clicar(QWidget* raiz, const QString& nome) {
        auto* b = achar<QAbstractButton>(raiz, nome);
        ASSERT_NE(b, nullptr) << nome.toStdString();
        b->click();
    }
    // Waits for a panel's piece to show.
    QWidget* esperarPor(QWidget* raiz, const QString& nome) {
        QWidget* w = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (w = achar(raiz, nome)) != nullptr; }))
            << nome.toStdString();
        return w;
    }
    void escrever(QWidget* raiz, const QString& nome, const QString& texto) {
        auto* e = achar<QLineEdit>(raiz, nome);
        ASSERT_NE(e, nullptr) << nome.toStdString();
        e->setText(texto);
    }
    QList<apoio::PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const {
        QList<apoio::PedidoGravado> r;
        for (const auto& x : servidor->servidor.pedidos())
            if (x.metodo == metodo && x.caminho == caminho) r << x;
        return r;
    }
    // Two seconds of the clock per poll, until the flow ends.
    void consultarAteAcabar(HabilidadesPage* p, int maximo = 1000) {
        rodarAte([p] { return !p->conectando(); }, 2'000, maximo);
    }
    // Each step waits for the flow's own wait to be set (a timer due exactly one step ahead), so
    // the clock never runs while a request is under way.
    void rodarAte(const std::function<bool()>& fim, qint64 passoMs, int maximo = 1000) {
        for (int i = 0; i < maximo && !fim(); ++i) {
            ASSERT_TRUE(
                apoio::girarAte([&] { return fim() || relogio::RelogioManual::atual()->venceEm(passoMs); }));
            if (fim()) break;
            relogio::RelogioManual::atual()->avancar(passoMs);
        }
        ASSERT_TRUE(apoio::girarAte(fim));
    }

    std::unique_ptr<apoio::ContaSimulada> servidor;
    UltimoCatalogoDeHabilidades ultimo;
    bool entrou = true;
    bool navegadorAbre = true;
    QList<QUrl> abertas;
    int recargas = 0;
    int contasRecarregadas = 0;
};

} // namespace

TEST_F(ConexoesDaPagina, RowsShowTheirStatusAndOnlyConnectableGroupsGetAConnectButton) {
    dados().habilidades.append(
        jc(R"({"id":"gh2","nome":"Contas","categoria":"conexao","grupo":"GitHub","conectado":true})"));
    auto p = abrir();
    // Google and "Outros" carry no account: the number of their items.
    EXPECT_EQ(status(p.get(), u"Google"_s), u"2 recursos"_s);
    EXPECT_EQ(status(p.get(), u"Outros"_s), u"3 recursos"_s);
    EXPECT_NE(linha(p.get(), u"Google"_s)->findChild<QToolButton*>(u"conexao-conectar"_s), nullptr);
    // "Outros" lacks a connection too, but is not in the connectable set.
    EXPECT_EQ(linha(p.get(), u"Outros"_s)->findChild<QToolButton*>(u"conexao-conectar"_s), nullptr);
    EXPECT_EQ(linha(p.get(), u"Outros"_s)->findChild<QToolButton*>(u"conexao-desconectar"_s), nullptr);
    // A connected group shows the check mark, though one of its items still lacks a connection.
    QWidget* gh = linha(p.get(), u"GitHub"_s);
    EXPECT_NE(gh->findChild<QToolButton*>(u"conexao-desconectar"_s), nullptr);
    EXPECT_EQ(gh->findChild<QToolButton*>(u"conexao-conectar"_s), nullptr);
    EXPECT_EQ(gh->findChild<QToolButton*>(u"conexao-desconectar"_s)->toolTip(), u"Desconectar GitHub"_s);
    // The rows' order follows the ranks.
    QStringList ordem;
    for (QWidget* w : p->findChildren<QWidget*>())
        if (w->objectName().startsWith(u"conexao-"_s) && w->isVisible() &&
            !w->objectName().contains(u"status"_s) &&
            w->parentWidget()->objectName() != u"conexao-Google"_s && !qobject_cast<QToolButton*>(w))
            ordem << w->objectName();
    EXPECT_EQ(ordem,
              (QStringList{u"conexao-Google"_s, u"conexao-E-mail privado"_s, u"conexao-Bancos de dados"_s,
                           u"conexao-GitHub"_s, u"conexao-Meta"_s, u"conexao-Outros"_s}));
    // Tapping a row opens its sheet: the items, their switches and only "Fechar" for "Outros".
    static_cast<Tocavel*>(linha(p.get(), u"Google"_s))->tocar();
    QWidget* ficha = esperarPor(p.get(), u"ficha-do-provedor"_s);
    EXPECT_NE(ficha->findChild<QWidget*>(u"ficha-chave-google_agenda"_s), nullptr);
    EXPECT_EQ(ficha->findChild<QWidget*>(u"ficha-chave-google_gmail"_s), nullptr);
    EXPECT_EQ(ficha->findChild<QLabel*>(u"ficha-conta"_s)->text(), u"Nenhuma conta conectada"_s);
    EXPECT_NE(ficha->findChild<QPushButton*>(u"ficha-conectar"_s), nullptr);
    clicar(p.get(), u"ficha-fechar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return achar(p.get(), u"ficha-do-provedor"_s) == nullptr; }));
    static_cast<Tocavel*>(linha(p.get(), u"Outros"_s))->tocar();
    ficha = esperarPor(p.get(), u"ficha-do-provedor"_s);
    EXPECT_EQ(ficha->findChild<QPushButton*>(u"ficha-conectar"_s), nullptr);
    EXPECT_EQ(ficha->findChild<QPushButton*>(u"ficha-desconectar"_s), nullptr);
    clicar(p.get(), u"ficha-fechar"_s);
}

TEST_F(ConexoesDaPagina, GoogleOpensTheConsentPagePollsUntilConnectedAndReloadsCatalogueAndTools) {
    dados().conexoes.consultasPendentes.insert(u"google"_s, 2);
    auto p = abrir();
    const int cargas = servidor->pedidos("GET", u"/v1/zu/skills"_s);
    clicar(p.get(), u"conexao-conectar"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return abertas.size() == 1; }));
    EXPECT_EQ(abertas.first(), QUrl(u"https://contas.exemplo.test/autorizar"_s));
    EXPECT_TRUE(pedidos("POST", u"/v1/zu/google/iniciar"_s).first().corpo.isEmpty());
    // While the flow runs every control is held and the label says what happens.
    EXPECT_TRUE(p->conectando());
    EXPECT_EQ(status(p.get(), u"Google"_s), u"Aguardando confirmação"_s);
    QToolButton* conectar = linha(p.get(), u"Google"_s)->findChild<QToolButton*>(u"conexao-conectar"_s);
    EXPECT_FALSE(conectar->isEnabled());
    EXPECT_EQ(conectar->toolTip(), u"Abrindo o Google..."_s);
    consultarAteAcabar(p.get());
    EXPECT_EQ(pedidos("GET", u"/v1/zu/google"_s).size(), 3);
    EXPECT_EQ(status(p.get(), u"Google"_s), u"Conectado com sucesso"_s);
    EXPECT_FALSE(p->erroDaConexao(u"Google"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Conectado com sucesso"_s});
    EXPECT_EQ(servidor->pedidos("GET", u"/v1/zu/skills"_s), cargas + 1);
    EXPECT_EQ(recargas, 1);
    // The reloaded catalogue has the group connected: its button now disconnects.
    EXPECT_NE(linha(p.get(), u"Google"_s)->findChild<QToolButton*>(u"conexao-desconectar"_s), nullptr);
}

TEST_F(ConexoesDaPagina, EveryWayAConsentFlowFailsEndsRedWithItsOwnText) {
    struct Caso {
        const char* nome;
        std::function<void(ConexoesDaPagina&)> preparar;
        const char* grupo;
        const char* texto;
        int aberturas;
    };
    const std::vector<Caso> casos = {
        {"not signed in", [](ConexoesDaPagina& t) { t.entrou = false; }, "Google",
         "Entre na sua conta para conectar o Google.", 0},
        {"the browser does not open", [](ConexoesDaPagina& t) { t.navegadorAbre = false; }, "GitHub",
         "Não consegui abrir o navegador.", 1},
        {"no url in the answer",
         [](ConexoesDaPagina& t) {
             t.servidor->falhar("POST", u"/v1/zu/google/iniciar"_s, {200}, R"({"x":1})");
         },
         "Google", "Não consegui abrir a autorização agora.", 0},
        {"a page that is not https",
         [](ConexoesDaPagina& t) {
             t.dados().conexoes.urlDaAutorizacao = u"javascript:alert(document.cookie)"_s;
         },
         "Google", "Não consegui abrir a autorização agora.", 0},
        {"the start is refused",
         [](ConexoesDaPagina& t) {
             t.servidor->falhar("POST", u"/v1/zu/github/iniciar"_s, {403},
                                R"({"error":{"type":"x","message":"GitHub indisponível neste plano"}})");
         },
         "GitHub", "GitHub indisponível neste plano", 0},
        // Two failures, a pending answer, then three in a row.
        {"three failed polls in a row",
         [](ConexoesDaPagina& t) {
             t.dados().conexoes.consultasPendentes.insert(u"google"_s, 100);
             t.servidor->falhar("GET", u"/v1/zu/google"_s, {503, 503, 200, 503, 503, 503});
         },
         "Google", "Conexão caiu; não consegui conferir", 1},
        {"never confirmed",
         [](ConexoesDaPagina& t) { t.dados().conexoes.consultasPendentes.insert(u"github"_s, 10'000); },
         "GitHub", "Não conectou; tente novamente", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        semear();
        c.preparar(*this);
        auto p = abrir();
        const QString grupo = QString::fromUtf8(c.grupo);
        assincrono::soltar(p->conectarProvedor(grupo), u"[teste] "_s);
        consultarAteAcabar(p.get());
        EXPECT_EQ(status(p.get(), grupo), QString::fromUtf8(c.texto));
        EXPECT_TRUE(p->erroDaConexao(grupo));
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{QString::fromUtf8(c.texto)});
        EXPECT_EQ(abertas.size(), c.aberturas);
        EXPECT_EQ(recargas, 0);
        if (std::string_view(c.nome) == "three failed polls in a row")
            EXPECT_EQ(pedidos("GET", u"/v1/zu/google"_s).size(), 6);
        // 180 s at one poll every 2 s, the deadline tested before each wait.
        if (std::string_view(c.nome) == "never confirmed")
            EXPECT_EQ(pedidos("GET", u"/v1/zu/github"_s).size(), 90);
        p.reset();
        abertas.clear();
        recargas = 0;
        entrou = navegadorAbre = true;
        AvisoNoTopo::esconderAvisos();
    }
}

TEST_F(ConexoesDaPagina, ClosingThePageEndsThePollingWithoutATimerLeft) {
    dados().conexoes.consultasPendentes.insert(u"google"_s, 10'000);
    auto p = abrir();
    assincrono::soltar(p->conectarProvedor(u"Google"_s), u"[teste] "_s);
    ASSERT_TRUE(apoio::girarAte([&] { return abertas.size() == 1; }));
    relogio::RelogioManual::atual()->avancar(2'000);
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos("GET", u"/v1/zu/google"_s).size() == 1; }));
    apoio::girarAte([&] { return relogio::RelogioManual::atual()->pendentes() > 0; });
    p.reset();
    relogio::RelogioManual::atual()->avancar(2'000);
    apoio::girarAte([] { return false; }, 200);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
    EXPECT_EQ(pedidos("GET", u"/v1/zu/google"_s).size(), 1);
}

TEST_F(ConexoesDaPagina, WhatsappCoexistenceTrimsItsStateShowsTheLastErrorAndChecksTheMode) {
    auto p = abrir();
    const auto escolherCoexistencia = [&] {
        assincrono::soltar(p->conectarProvedor(u"Meta"_s), u"[teste] "_s);
        const auto antes = abertas.size();
        static_cast<Tocavel*>(esperarPor(p.get(), u"whatsapp-modo-coexistencia"_s))->tocar();
        // The flow started, and its consent page went to the browser (or it ended before it).
        ASSERT_TRUE(apoio::girarAte([&] { return p->conectando(); }));
        ASSERT_TRUE(apoio::girarAte([&] { return abertas.size() > antes || !p->conectando(); }));
    };
    // A pending answer that carries the last error turns the status red while polling goes on.
    dados().conexoes.passosDaCoexistencia = {
        jc(R"({"status":"pending","ultimo_erro":"  Número já em uso  "})"), jc(R"({"status":"pending"})"),
        jc(R"({"status":"done","result":{"modo":"api"}})")};
    escolherCoexistencia();
    relogio::RelogioManual::atual()->avancar(2'000);
    ASSERT_TRUE(apoio::girarAte([&] { return p->statusDaConexao(u"Meta"_s) == u"Número já em uso"_s; }));
    EXPECT_TRUE(p->erroDaConexao(u"Meta"_s));
    EXPECT_TRUE(p->conectando());
    consultarAteAcabar(p.get());
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"A conexão concluída não é do WhatsApp Business do celular"_s);
    EXPECT_EQ(pedidos("GET", u"/v1/zu/whatsapp/coexistencia/status"_s).first().consulta, u"state=estado-1"_s);
    EXPECT_EQ(contasRecarregadas, 0);
    // Connected in the phone's mode: the inbox's accounts, the catalogue and the tools reload.
    escolherCoexistencia();
    consultarAteAcabar(p.get());
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"WhatsApp Business do celular conectado"_s);
    EXPECT_FALSE(p->erroDaConexao(u"Meta"_s));
    EXPECT_EQ(contasRecarregadas, 1);
    EXPECT_EQ(recargas, 1);
    // An answer without a state opens nothing.
    servidor->falhar("POST", u"/v1/zu/whatsapp/coexistencia/iniciar"_s, {200},
                     R"({"url":"https://contas.exemplo.test/x","state":"   "})");
    const auto antes = abertas.size();
    escolherCoexistencia();
    consultarAteAcabar(p.get());
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"Não consegui abrir a autorização agora."_s);
    EXPECT_EQ(abertas.size(), antes);
    // It waits up to 900 s: 450 polls.
    QList<Json> pendentes;
    for (int i = 0; i < 500; ++i)
        pendentes << jc(R"({"status":"pending"})");
    dados().conexoes.passosDaCoexistencia = pendentes;
    const auto consultas = pedidos("GET", u"/v1/zu/whatsapp/coexistencia/status"_s).size();
    escolherCoexistencia();
    consultarAteAcabar(p.get());
    EXPECT_EQ(pedidos("GET", u"/v1/zu/whatsapp/coexistencia/status"_s).size() - consultas, 450);
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"Não conectou; tente novamente"_s);
}

TEST_F(ConexoesDaPagina, OwnWhatsappApiSendsTheTrimmedFieldsInOrderAndEmptiesThem) {
    auto p = abrir();
    assincrono::soltar(p->conectarProvedor(u"Meta"_s), u"[teste] "_s);
    static_cast<Tocavel*>(esperarPor(p.get(), u"whatsapp-modo-api"_s))->tocar();
    esperarPor(p.get(), u"whatsapp-api"_s);
    escrever(p.get(), u"whatsapp-numero"_s, u" +55 11 90000-1234 "_s);
    escrever(p.get(), u"whatsapp-phone-number-id"_s, u" 1029 "_s);
    escrever(p.get(), u"whatsapp-token"_s, u"  EAAG-segredo  "_s);
    EXPECT_EQ(achar<QLineEdit>(p.get(), u"whatsapp-token"_s)->echoMode(), QLineEdit::Password);
    QLineEdit* token = achar<QLineEdit>(p.get(), u"whatsapp-token"_s);
    QPointer<QLineEdit> vigia(token);
    clicar(p.get(), u"conectar"_s);
    EXPECT_TRUE(!vigia || vigia->text().isEmpty());
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !p->conectando() && !pedidos("POST", u"/v1/zu/whatsapp"_s).isEmpty(); }));
    EXPECT_EQ(
        pedidos("POST", u"/v1/zu/whatsapp"_s).first().corpo,
        QByteArray(R"({"numero":"+55 11 90000-1234","phone_number_id":"1029","token":"EAAG-segredo"})"));
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"Conectado com sucesso"_s);
    EXPECT_EQ(recargas, 1);
    // Empty fields go as empty texts; the server's refusal is what the person reads.
    assincrono::soltar(p->conectarProvedor(u"Meta"_s), u"[teste] "_s);
    static_cast<Tocavel*>(esperarPor(p.get(), u"whatsapp-modo-api"_s))->tocar();
    esperarPor(p.get(), u"whatsapp-api"_s);
    clicar(p.get(), u"conectar"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !p->conectando() && pedidos("POST", u"/v1/zu/whatsapp"_s).size() == 2; }));
    EXPECT_EQ(pedidos("POST", u"/v1/zu/whatsapp"_s).last().corpo,
              QByteArray(R"({"numero":"","phone_number_id":"","token":""})"));
    EXPECT_EQ(p->statusDaConexao(u"Meta"_s), u"A Meta recusou esse número ou token."_s);
    EXPECT_TRUE(p->erroDaConexao(u"Meta"_s));
    // Cancelling the choice sends nothing and holds nothing.
    const auto antes = servidor->servidor.pedidos().size();
    assincrono::soltar(p->conectarProvedor(u"Meta"_s), u"[teste] "_s);
    esperarPor(p.get(), u"whatsapp-modo"_s);
    clicar(p.get(), u"cancelar"_s);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(servidor->servidor.pedidos().size(), antes);
    EXPECT_FALSE(p->conectando());
}

TEST_F(ConexoesDaPagina, TheDatabaseDialogSendsItsKeysInOrderWithTheEnginesPortAndWarnsWithoutTls) {
    auto p = abrir();
    struct Caso {
        const char* nome;
        int engine;
        const char* porta;
        const char* rotulo;
        bool semSsl;
        const char* corpo;
    };
    const std::vector<Caso> casos = {
        {"mysql, port left as the engine put it, a blank label", 1, nullptr, "   ", false,
         R"({"engine":"mysql","host":"db.loja.com","port":3306,"database":"vendas","username":"leitor",)"
         R"("password":" s3nha ","ssl":true})"},
        {"postgresql, a port that is no number, a label", 0, "abc", " Loja ", true,
         R"({"engine":"postgresql","host":"db.loja.com","port":5432,"database":"vendas","username":"leitor",)"
         R"("password":" s3nha ","ssl":false,"label":"Loja"})"},
        {"mariadb, its own port", 2, " 3307 ", "", false,
         R"({"engine":"mariadb","host":"db.loja.com","port":3307,"database":"vendas","username":"leitor",)"
         R"("password":" s3nha ","ssl":true})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        assincrono::soltar(p->conectarProvedor(u"Bancos de dados"_s), u"[teste] "_s);
        esperarPor(p.get(), u"banco-dialogo"_s);
        auto* tipo = achar<QComboBox>(p.get(), u"banco-tipo"_s);
        escrever(p.get(), u"banco-porta"_s, u"9999"_s);
        tipo->setCurrentIndex(c.engine == 0 ? 1 : 0);
        tipo->setCurrentIndex(c.engine);
        // Choosing an engine puts its port in the field, whatever was typed there.
        EXPECT_EQ(achar<QLineEdit>(p.get(), u"banco-porta"_s)->text(), c.engine == 0 ? u"5432"_s : u"3306"_s);
        if (c.porta) escrever(p.get(), u"banco-porta"_s, QString::fromUtf8(c.porta));
        escrever(p.get(), u"banco-rotulo"_s, QString::fromUtf8(c.rotulo));
        escrever(p.get(), u"banco-host"_s, u" db.loja.com "_s);
        escrever(p.get(), u"banco-database"_s, u" vendas "_s);
        escrever(p.get(), u"banco-usuario"_s, u" leitor "_s);
        escrever(p.get(), u"banco-senha"_s, u" s3nha "_s);
        EXPECT_EQ(achar(p.get(), u"banco-sem-ssl"_s), nullptr);
        if (c.semSsl) {
            clicar(p.get(), u"banco-ssl"_s);
            EXPECT_NE(achar(p.get(), u"banco-sem-ssl"_s), nullptr);
        }
        const auto n = pedidos("POST", u"/v1/zu/database"_s).size();
        clicar(p.get(), u"banco-conectar"_s);
        ASSERT_TRUE(apoio::girarAte(
            [&] { return !p->conectando() && pedidos("POST", u"/v1/zu/database"_s).size() == n + 1; }));
        EXPECT_EQ(pedidos("POST", u"/v1/zu/database"_s).last().corpo, QByteArray(c.corpo));
        EXPECT_EQ(p->statusDaConexao(u"Bancos de dados"_s), u"Conectado com sucesso"_s);
    }
    // A refusal of the server's test keeps the row red with its text.
    assincrono::soltar(p->conectarProvedor(u"Bancos de dados"_s), u"[teste] "_s);
    esperarPor(p.get(), u"banco-dialogo"_s);
    clicar(p.get(), u"banco-conectar"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !p->conectando() && pedidos("POST", u"/v1/zu/database"_s).size() == 4; }));
    EXPECT_EQ(status(p.get(), u"Bancos de dados"_s), u"Não consegui conectar ao banco: servidor vazio."_s);
    EXPECT_TRUE(p->erroDaConexao(u"Bancos de dados"_s));
    // "Abrir MCP" sends nothing and shows the MCP tab.
    const auto antes = servidor->servidor.pedidos().size();
    assincrono::soltar(p->conectarProvedor(u"Bancos de dados"_s), u"[teste] "_s);
    esperarPor(p.get(), u"banco-dialogo"_s);
    clicar(p.get(), u"banco-abrir-mcp"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return p->abaAtual() == 2; }));
    EXPECT_EQ(servidor->servidor.pedidos().size(), antes);
    EXPECT_FALSE(p->conectando());
}

TEST_F(ConexoesDaPagina, TheMailboxDialogFallsBackToTheAddressAndTheStandardPorts) {
    auto p = abrir();
    assincrono::soltar(p->conectarProvedor(u"E-mail privado"_s), u"[teste] "_s);
    esperarPor(p.get(), u"email-dialogo"_s);
    escrever(p.get(), u"email-endereco"_s, u"  ana@loja.com "_s);
    escrever(p.get(), u"email-usuario"_s, u"   "_s);
    escrever(p.get(), u"email-senha"_s, u" app pass "_s);
    escrever(p.get(), u"email-imap-host"_s, u" imap.loja.com "_s);
    escrever(p.get(), u"email-imap-porta"_s, u"x"_s);
    escrever(p.get(), u"email-smtp-host"_s, u"smtp.loja.com"_s);
    escrever(p.get(), u"email-smtp-porta"_s, u""_s);
    achar<QComboBox>(p.get(), u"email-smtp-seguranca"_s)->setCurrentIndex(1);
    clicar(p.get(), u"email-conectar"_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return !p->conectando() && !pedidos("POST", u"/v1/zu/email"_s).isEmpty(); }));
    EXPECT_EQ(pedidos("POST", u"/v1/zu/email"_s).first().corpo,
              QByteArray(R"({"email":"ana@loja.com","username":"ana@loja.com","password":" app pass ",)"
                         R"("imap_host":"imap.loja.com","imap_port":993,"imap_security":"ssl",)"
                         R"("smtp_host":"smtp.loja.com","smtp_port":465,"smtp_security":"starttls"})"));
    EXPECT_EQ(status(p.get(), u"E-mail privado"_s), u"Conectado com sucesso"_s);
    EXPECT_EQ(recargas, 1);
    // Cancelling sends nothing and leaves the status as it was.
    assincrono::soltar(p->conectarProvedor(u"E-mail privado"_s), u"[teste] "_s);
    esperarPor(p.get(), u"email-dialogo"_s);
    clicar(p.get(), u"cancelar"_s);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(pedidos("POST", u"/v1/zu/email"_s).size(), 1);
    EXPECT_EQ(p->statusDaConexao(u"E-mail privado"_s), u"Conectado com sucesso"_s);
}

TEST_F(ConexoesDaPagina, DisconnectingAsksWhichNumberConfirmsAndSaysWhatFailed) {
    struct Caso {
        const char* nome;
        int numeros;
        // The picker's option pressed; none without a picker.
        const char* opcao;
        const char* consulta;
    };
    const std::vector<Caso> casos = {
        {"one number: no picker, no query", 1, nullptr, ""},
        {"two numbers, one chosen", 2, "desconectar-numero-222", "phone_number_id=222"},
        {"two numbers, all of them", 2, "desconectar-numero-todos", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dados().conexoes.numeros.clear();
        for (int i = 1; i <= c.numeros; ++i)
            dados().conexoes.numeros.append(Json{{"phone_number_id", json::js(QString::number(111 * i))},
                                                 {"nome", i == 1 ? "" : "Loja"},
                                                 {"pista", json::js(QString::number(1111 * i))}});
        for (Json& h : dados().habilidades)
            if (h["id"] == "whatsapp") {
                h["conectado"] = true;
                h["numeros"] = Json::array();
                for (const Json& x : dados().conexoes.numeros)
                    h["numeros"].push_back(x);
            }
        auto p = abrir();
        const auto n = pedidos("DELETE", u"/v1/zu/whatsapp"_s).size();
        clicar(linha(p.get(), u"Meta"_s), u"conexao-desconectar"_s);
        if (c.opcao) {
            QWidget* escolha = esperarPor(p.get(), u"escolha-da-conexao"_s);
            QStringList rotulos;
            for (QPushButton* b : escolha->findChildren<QPushButton*>())
                rotulos << b->text();
            EXPECT_TRUE(rotulos.contains(u"WhatsApp · •••• 1111"_s)) << rotulos.join(u'|').toStdString();
            EXPECT_TRUE(rotulos.contains(u"Loja · •••• 2222"_s));
            clicar(p.get(), QString::fromUtf8(c.opcao));
        }
        QWidget* pergunta = esperarPor(p.get(), u"dialogo-da-gaveta"_s);
        EXPECT_EQ(pergunta->findChild<QLabel*>(u"titulo"_s)->text(), u"Desconectar WhatsApp Business?"_s);
        EXPECT_FALSE(p->conectando());
        clicar(p.get(), u"confirmar-desconectar"_s);
        ASSERT_TRUE(apoio::girarAte(
            [&] { return !p->conectando() && pedidos("DELETE", u"/v1/zu/whatsapp"_s).size() == n + 1; }));
        EXPECT_EQ(pedidos("DELETE", u"/v1/zu/whatsapp"_s).last().consulta, QString::fromUtf8(c.consulta));
        EXPECT_EQ(recargas, 1);
        EXPECT_EQ(contasRecarregadas, 1);
        recargas = contasRecarregadas = 0;
    }
    // A refused disconnection is said, and the catalogue keeps its state.
    for (Json& h : dados().habilidades)
        if (h["id"] == "github") h["conectado"] = true;
    auto p = abrir();
    servidor->falhar("DELETE", u"/v1/zu/github"_s, {500});
    clicar(linha(p.get(), u"GitHub"_s), u"conexao-desconectar"_s);
    esperarPor(p.get(), u"dialogo-da-gaveta"_s);
    clicar(p.get(), u"confirmar-desconectar"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !p->conectando() && pedidos("DELETE", u"/v1/zu/github"_s).size() == 1; }));
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    // The account client's own text of the refusal, after "Não consegui: ".
    const QString aviso = AvisoNoTopo::avisosVisiveis().value(0);
    EXPECT_TRUE(aviso.startsWith(u"Não consegui: "_s) && aviso.endsWith(u"falha simulada"_s))
        << aviso.toStdString();
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
    EXPECT_NE(linha(p.get(), u"GitHub"_s)->findChild<QToolButton*>(u"conexao-desconectar"_s), nullptr);
    // Cancelling the confirmation sends nothing.
    clicar(linha(p.get(), u"GitHub"_s), u"conexao-desconectar"_s);
    esperarPor(p.get(), u"dialogo-da-gaveta"_s);
    clicar(p.get(), u"cancelar"_s);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(pedidos("DELETE", u"/v1/zu/github"_s).size(), 1);
    EXPECT_FALSE(p->conectando());
}

TEST_F(ConexoesDaPagina, LooksRightLightAndDark) {
    for (Json& h : dados().habilidades)
        if (h["id"] == "github") {
            h["conectado"] = true;
            h["conta"] = "octocat";
        }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString modo = escuro ? u"escuro"_s : u"claro"_s;
        auto p = abrir();
        servidor->falhar(
            "POST", u"/v1/zu/email"_s, {422},
            R"({"error":{"type":"x","message":"Não consegui entrar na caixa: usuário ou senha errados."}})");
        apoio::girarAte([] { return false; }, 200);
        apoio::salvarCaptura(p.get(), u"conexoes-lista-%1"_s.arg(modo));
        static_cast<Tocavel*>(linha(p.get(), u"Google"_s))->tocar();
        esperarPor(p.get(), u"ficha-do-provedor"_s);
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(p.get(), u"conexoes-ficha-%1"_s.arg(modo));
        clicar(p.get(), u"ficha-fechar"_s);
        assincrono::soltar(p->conectarProvedor(u"Bancos de dados"_s), u"[teste] "_s);
        esperarPor(p.get(), u"banco-dialogo"_s);
        clicar(p.get(), u"banco-ssl"_s);
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(p.get(), u"conexoes-banco-%1"_s.arg(modo));
        clicar(p.get(), u"cancelar"_s);
        assincrono::soltar(p->conectarProvedor(u"Meta"_s), u"[teste] "_s);
        esperarPor(p.get(), u"whatsapp-modo"_s);
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(p.get(), u"conexoes-whatsapp-%1"_s.arg(modo));
        clicar(p.get(), u"cancelar"_s);
        assincrono::soltar(p->conectarProvedor(u"E-mail privado"_s), u"[teste] "_s);
        esperarPor(p.get(), u"email-dialogo"_s);
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(p.get(), u"conexoes-email-%1"_s.arg(modo));
        clicar(p.get(), u"email-conectar"_s);
        ASSERT_TRUE(
            apoio::girarAte([&] { return !p->conectando() && p->erroDaConexao(u"E-mail privado"_s); }));
        apoio::girarAte([] { return false; }, 300);
        apoio::salvarCaptura(p.get(), u"conexoes-erro-%1"_s.arg(modo));
        EXPECT_TRUE(apoio::cortados(p.get()).isEmpty()) << apoio::cortados(p.get()).join(u'\n').toStdString();
        AvisoNoTopo::esconderAvisos();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// ---- The official connectors below the provider rows

namespace {

QString estadoDoConector(QWidget* p, const QString& slug) {
    QCoreApplication::processEvents();
    auto* linha = p->findChild<QWidget*>(u"conector-"_s + slug);
    return linha ? linha->findChild<QLabel*>(u"conector-estado"_s)->text() : QString();
}

QAbstractButton* acaoDoConector(QWidget* p, const QString& slug) {
    QCoreApplication::processEvents();
    auto* linha = p->findChild<QWidget*>(u"conector-"_s + slug);
    return linha ? linha->findChild<QAbstractButton*>(u"conector-acao"_s) : nullptr;
}

} // namespace

TEST_F(ConexoesDaPagina, AConnectorOpensItsConsentEncodedAndIsReadAgainUntilConnected) {
    dados().conexoes.conectores = {
        jc(R"({"slug":"a b/c","nome":"Planilhas <b>","descricao":"Lê planilhas"})"),
        jc(R"({"slug":"notas","nome":"Notas","conectado":true})")};
    dados().conexoes.consultasPendentes.insert(u"a b/c"_s, 2);
    auto p = abrir();
    ASSERT_NE(p->conectoresOficiais(), nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->carregando(); }));
    EXPECT_EQ(estadoDoConector(p.get(), u"a b/c"_s), u"Disponível"_s);
    EXPECT_EQ(estadoDoConector(p.get(), u"notas"_s), u"Conectado"_s);
    EXPECT_EQ(acaoDoConector(p.get(), u"notas"_s)->text(), u"Desconectar"_s);
    acaoDoConector(p.get(), u"a b/c"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return abertas.size() == 1; }));
    // The slug is one encoded path segment; the consent page goes to the browser.
    ASSERT_EQ(pedidos("POST", u"/v1/zu/conectores/a b/c/iniciar"_s).size(), 1);
    EXPECT_EQ(pedidos("POST", u"/v1/zu/conectores/a b/c/iniciar"_s).first().alvo,
              QByteArray("/v1/zu/conectores/a%20b%2Fc/iniciar"));
    EXPECT_EQ(abertas.first().toString(QUrl::FullyEncoded),
              u"https://contas.exemplo.test/autorizar?c=a%20b%2Fc"_s);
    EXPECT_EQ(estadoDoConector(p.get(), u"a b/c"_s), u"Aguardando a autorização no navegador…"_s);
    EXPECT_FALSE(acaoDoConector(p.get(), u"notas"_s)->isEnabled());
    const int leituras = servidor->pedidos("GET", u"/v1/zu/conectores"_s);
    rodarAte([&] { return !p->conectoresOficiais()->emAndamento(); }, ConectoresOficiais::kIntervaloMs);
    // Two reads still waiting, the third connected.
    EXPECT_EQ(servidor->pedidos("GET", u"/v1/zu/conectores"_s), leituras + 3);
    EXPECT_EQ(estadoDoConector(p.get(), u"a b/c"_s), u"Conectado"_s);
    EXPECT_EQ(recargas, 1);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    // A search hides the section; cleared, it starts afresh and loads again.
    auto* busca = p->findChild<QLineEdit*>(u"habilidades-busca"_s);
    busca->setText(u"gmail"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->conectoresOficiais()->isVisible());
    const int antes = servidor->pedidos("GET", u"/v1/zu/conectores"_s);
    busca->clear();
    ASSERT_TRUE(
        apoio::girarAte([&] { return servidor->pedidos("GET", u"/v1/zu/conectores"_s) == antes + 1; }));
}

TEST_F(ConexoesDaPagina, EveryWayAConnectorFailsIsSaidAndTheWaitEndsOnce) {
    struct Caso {
        const char* nome;
        std::function<void(ConexoesDaPagina&)> preparar;
        const char* aviso;
        int aberturas;
    };
    const std::vector<Caso> casos = {
        {"no page and no reason",
         [](ConexoesDaPagina& t) {
             t.servidor->falhar("POST", u"/v1/zu/conectores/x/iniciar"_s, {200}, R"({})");
         },
         "Não consegui abrir a autorização agora.", 0},
        {"the server's reason",
         [](ConexoesDaPagina& t) {
             t.servidor->falhar("POST", u"/v1/zu/conectores/x/iniciar"_s, {200},
                                R"({"erro":"Conector em manutenção"})");
         },
         "Conector em manutenção", 0},
        {"a page that is not https",
         [](ConexoesDaPagina& t) { t.dados().conexoes.urlDaAutorizacao = u"http://contas.exemplo.test/a"_s; },
         "Não consegui abrir a autorização agora.", 0},
        {"the browser does not open", [](ConexoesDaPagina& t) { t.navegadorAbre = false; },
         "Não consegui abrir o navegador.", 1},
        {"a read of the list fails while waiting",
         [](ConexoesDaPagina& t) {
             t.dados().conexoes.consultasPendentes.insert(u"x"_s, 100);
             t.servidor->falhar("GET", u"/v1/zu/conectores"_s, {200, 502},
                                R"({"error":{"type":"x","message":"caiu"}})");
         },
         "*caiu", 1},
        {"never confirmed in 300 rounds",
         [](ConexoesDaPagina& t) { t.dados().conexoes.consultasPendentes.insert(u"x"_s, 100'000); },
         "Não conectou; tente novamente", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        semear();
        dados().conexoes.conectores = {jc(R"({"slug":"x","nome":"X"})")};
        c.preparar(*this);
        auto p = abrir();
        ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->carregando(); }));
        assincrono::soltar(p->conectoresOficiais()->conectar(u"x"_s), u"[teste] "_s);
        rodarAte([&] { return !p->conectoresOficiais()->emAndamento(); }, ConectoresOficiais::kIntervaloMs,
                 400);
        ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->emAndamento(); }));
        const QStringList avisos = AvisoNoTopo::avisosVisiveis();
        ASSERT_EQ(avisos.size(), 1);
        const QString esperado = QString::fromUtf8(c.aviso);
        if (esperado.startsWith(u'*'))
            EXPECT_TRUE(avisos.first().endsWith(esperado.mid(1))) << avisos.first().toStdString();
        else
            EXPECT_EQ(avisos.first(), esperado);
        EXPECT_EQ(abertas.size(), c.aberturas);
        EXPECT_EQ(recargas, 0);
        if (std::string_view(c.nome) == "never confirmed in 300 rounds")
            EXPECT_EQ(servidor->pedidos("GET", u"/v1/zu/conectores"_s), 1 + ConectoresOficiais::kRodadas);
        p.reset();
        abertas.clear();
        navegadorAbre = true;
        AvisoNoTopo::esconderAvisos();
    }
    // Nobody signed in: the section says so where the rows would be.
    semear();
    entrou = false;
    auto p = abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->carregando(); }));
    EXPECT_EQ(p->conectoresOficiais()->erro().value_or(QString()),
              u"Entre na sua conta para conectar serviços."_s);
    EXPECT_NE(p->findChild<QLabel*>(u"conectores-erro"_s), nullptr);
}

TEST_F(ConexoesDaPagina, DisconnectingAConnectorKeepsItsRowsWhileReadingAndSaysARefusal) {
    dados().conexoes.conectores = {jc(R"({"slug":"notas","nome":"Notas","conectado":true})"),
                                   jc(R"({"slug":"drive","nome":"Drive","conectado":true})")};
    auto p = abrir();
    ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->carregando(); }));
    servidor->falharAssim("GET", u"/v1/zu/conectores"_s, apoio::Falha{.status = 0, .atrasoMs = 1'000});
    acaoDoConector(p.get(), u"notas"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos("DELETE", u"/v1/zu/conectores/notas"_s).size() == 1; }));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->pedidos("GET", u"/v1/zu/conectores"_s) == 2; }));
    // While the list is read again, the rows stay: the one under way beside its spinner.
    EXPECT_EQ(estadoDoConector(p.get(), u"notas"_s), u"Conectado"_s);
    EXPECT_NE(p->findChild<QWidget*>(u"conector-notas"_s)->findChild<QWidget*>(u"conector-girador"_s),
              nullptr);
    EXPECT_EQ(p->findChild<QWidget*>(u"conectores-carregando"_s), nullptr);
    relogio::RelogioManual::atual()->avancar(1'000);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->emAndamento(); }));
    EXPECT_EQ(estadoDoConector(p.get(), u"notas"_s), u"Disponível"_s);
    EXPECT_EQ(recargas, 1);
    servidor->falhar("DELETE", u"/v1/zu/conectores/drive"_s, {500});
    acaoDoConector(p.get(), u"drive"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    ASSERT_TRUE(apoio::girarAte([&] { return !p->conectoresOficiais()->emAndamento(); }));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().first().startsWith(u"Não consegui: "_s));
    EXPECT_EQ(recargas, 1);
}

// What the inbox lends the connections tab reaches the page the running program builds only
// once the start installs it: the channels' card, the Pages and Instagram flows, the reload of
// the channel accounts.
TEST(CanaisNaPaginaDoSistema, TheInboxsFlowsReachTheSystemsPageOnlyOnceInstalled) {
    const auto desfazer = qScopeGuard([] { HabilidadesPage::instalarCanaisDeMensagens({}); });
    HabilidadesPage::instalarCanaisDeMensagens({});
    {
        const HabilidadesPage::Servicos s = HabilidadesPage::servicosDoSistema();
        EXPECT_FALSE(s.criarCanaisDeMensagens || s.conectarMeta || s.desconectarMeta ||
                     s.recarregarContasDasMensagens)
            << "nothing offered before the start installs it";
    }
    QStringList chamadas;
    QWidget cartao;
    HabilidadesPage::CanaisDeMensagens canais;
    canais.criarCartao = [&cartao] { return &cartao; };
    canais.conectarMeta = [&chamadas](QWidget*) -> QCoro::Task<bool> {
        chamadas << u"conectar"_s;
        co_return true;
    };
    canais.desconectarMeta = [&chamadas](QWidget*, QString id) -> QCoro::Task<bool> {
        chamadas << u"desconectar:"_s + id;
        co_return true;
    };
    canais.recarregarContas = [&chamadas] { chamadas << u"recarregar"_s; };
    HabilidadesPage::instalarCanaisDeMensagens(std::move(canais));
    const HabilidadesPage::Servicos s = HabilidadesPage::servicosDoSistema();
    ASSERT_TRUE(s.criarCanaisDeMensagens && s.conectarMeta && s.desconectarMeta &&
                s.recarregarContasDasMensagens);
    EXPECT_EQ(s.criarCanaisDeMensagens(), &cartao);
    EXPECT_TRUE(apoio::aguardar(s.conectarMeta(nullptr)));
    EXPECT_TRUE(apoio::aguardar(s.desconectarMeta(nullptr, u"conta-1"_s)));
    s.recarregarContasDasMensagens();
    EXPECT_EQ(chamadas, (QStringList{u"conectar"_s, u"desconectar:conta-1"_s, u"recarregar"_s}));
}
