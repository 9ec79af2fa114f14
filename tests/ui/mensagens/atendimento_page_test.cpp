// The customer-service settings page over the real customer-service client and the account
// server's stand-in: how the inbox page leads there, what each role sees, the sentences of a
// failed load and the banner of the parts that did not load, records saved with the editor
// (a refusal keeps what was typed), the attachments catalogue within its ceiling, and template
// campaigns with their attempt key and confirmation.

#include "ui/mensagens/atendimento_page.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/assincrono.h"
#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_editor.h"
#include "ui/mensagens/mensagens_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kRota = u"/atendimento/conta/whatsapp:1"_s;

// A snapshot with one or two records of each kind. Some values are awkward on purpose: the
// attachment's id "a/../b" holds path separators and dots, and its name holds markup, so the tests
// can check that the first is encoded and the second shown literally.
Json atendimentoDeExemplo() {
    return json::ler(std::string_view(R"({
        "config": {"fuso": "America/Sao_Paulo", "ajuda_url": "https://ajuda.exemplo/loja",
                   "equipes": [{"id": "t1", "nome": "Vendas", "membros": [{"id": "u1", "capacidade": 10}]}]},
        "empresa": {"nome": "Loja Matriz", "caixas": ["whatsapp:1", "site:2"]},
        "empresas": [{"id": "emp1", "nome": "Matriz"}, {"id": "emp2", "nome": "Filial"}],
        "anexos": [{"id": "a/../b", "nome": "<b>tabela</b>.pdf", "mime": "application/pdf"}],
        "respostas": [{"id": "r1", "nome": "Boas-vindas", "atalho": "oi", "texto": "Olá {nome}"}],
        "macros": [{"id": "m1", "nome": "Fechar", "acoes": [{"tipo": "etiquetar", "etiqueta": "e1"}, {"tipo": "resolver"}]}],
        "etiquetas": [{"id": "e1", "nome": "VIP", "cor": "#dc2626"}],
        "artigos": [{"id": "ar1", "nome": "Trocas", "texto": "Em até 7 dias", "publicado": true},
                    {"id": "ar2", "nome": "Entrega", "texto": "Frete grátis", "publicado": false}]})"));
}

// An empty header, the default, means the template has none; this decides whether the page may
// offer it for a campaign.
Json modelo(const char* nome, const char* estado, const char* texto, const char* cabecalho = "") {
    return Json{
        {"nome", nome}, {"idioma", "pt_BR"}, {"estado", estado}, {"texto", texto}, {"cabecalho", cabecalho}};
}

class PaginaDoAtendimento : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        servidor.mensagens.atendimento[u"whatsapp:1"_s] = atendimentoDeExemplo();
        // Two people, both expected back from `pessoas()` once the list loads.
        servidor.mensagens.pessoas[u"whatsapp:1"_s] =
            json::ler(std::string_view(R"({"pessoas": [{"id": "u1", "nome": "Ana", "papel": "dono"},
                                                        {"id": "u2", "nome": "Bruno", "papel": "responder"}]})"));
        servidor.mensagens.relatoriosDoAtendimento[u"whatsapp:1"_s] =
            Json{{"total", Json{{"volume", 12}, {"csat", 4.5}}}};
        Json destinatarios = Json::array();
        // The ids run from "c100" (i = 0) to "c200" (i = 100). That makes 101 recipients, one
        // above what a campaign accepts, so unticking a single one reaches the limit.
        for (int i = 0; i < 101; ++i)
            destinatarios.push_back(
                Json{{"id", "c" + std::to_string(100 + i)}, {"nome", "Cliente " + std::to_string(i)}});
        servidor.mensagens.destinatarios[u"whatsapp:1"_s] = destinatarios;
        // Of the five templates only "promo" and "aviso" can be sent. The others each fail one
        // condition: a header, the variable {{1}}, or a state that is not approved. An ineligible
        // one sits between the two good ones, so the order check means something.
        servidor.mensagens.modelos[u"whatsapp:1"_s] =
            Json{{"modelos", Json::array({modelo("promo", "APPROVED", "Ofertas da semana"),
                                          modelo("com_cabecalho", "APPROVED", "Oi", "Novidade"),
                                          modelo("com_variavel", "APPROVED", "Oi {{1}}"),
                                          modelo("pendente", "PENDING", "Oi"),
                                          modelo("aviso", "APPROVED", "Abrimos")})}};
    }
    void TearDown() override {
        // The page goes before the window that was passed to its constructor, so the window
        // outlives it.
        pagina.reset();
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Opens a page for the given account and returns once it has settled. It may be called several
    // times in a test: the earlier page is dropped first, so references and widget pointers from a
    // previous call are no longer valid.
    AtendimentoPage& abrir(const Json& conta = contaWhats()) {
        pagina.reset();
        // The first call starts the messaging state with this account. Later calls change the
        // server's list and reload the same state, so the page finds the account with its new
        // role.
        if (!estado().carregado()) {
            carregarCom(Json::array({conta}));
        } else {
            servidor.mensagens.contas = Json::array({conta});
            aguardar(estado().carregar());
        }
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 800);
        janela->show();
        ServicosDoAtendimento s;
        // The file picker is replaced by a task that returns `escolhido` when it is called, not
        // when the page is built. A test can thus change the file between calls; nullopt, the
        // initial value, acts as a cancelled choice.
        s.escolherArquivo = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return escolhido; };
        pagina = std::make_unique<AtendimentoPage>(ContaMensageiro::deMapa(conta), s, janela.get());
        pagina->resize(1000, 800);
        pagina->show();
        assentar();
        return *pagina;
    }
    // Waits for the page's loads and sends to end, then turns the loop a little more for work
    // queued by their end. It uses EXPECT, so a timeout is recorded as a failure but the test goes
    // on.
    void assentar() {
        EXPECT_TRUE(apoio::girarAte([this] { return !pagina->ocupada(); }, 20'000));
        girar(30);
    }
    template <class T = QWidget> T* achar(const QString& nome) { return pagina->findChild<T*>(nome); }
    // Waits for a notice with exactly this text among those visible. A notice already on screen
    // satisfies it, so tests that expect the same sentence twice hide the notices in between.
    bool avisou(const QString& texto) {
        return apoio::girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(texto); }, 20'000);
    }
    // Gives an empty list when the page has no tab widget, as when the error view is showing.
    QStringList abasMostradas() {
        QStringList r;
        auto* abas = achar<QTabWidget>(u"atendimento-abas"_s);
        for (int i = 0; abas && i < abas->count(); ++i)
            r << abas->tabText(i);
        return r;
    }
    // The item editor open over the window, once it is there.
    EditorAtendimento* editor() {
        EditorAtendimento* e = nullptr;
        apoio::girarAte(
            [&] {
                largura::Painel* p = largura::painelAberto(janela.get());
                e = p ? p->findChild<EditorAtendimento*>() : nullptr;
                return e != nullptr;
            },
            5'000);
        return e;
    }
    // `antes` runs before each reload (a failure to show again, say).
    void capturar(QWidget* w, const QString& nome, const std::function<void()>& antes = {}) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            if (antes) antes();
            assincrono::soltar(pagina->carregar(), u"teste"_s);
            assentar();
            w->grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    std::unique_ptr<QWidget> janela;
    std::unique_ptr<AtendimentoPage> pagina;
    std::optional<QString> escolhido;
};

TEST_F(PaginaDoAtendimento, TheInboxHeaderOpensTheSettingsOfEachInbox) {
    carregarCom(Json::array({contaWhats(), Json{{"id", "site:9"}, {"canal", "site"}, {"papel", "ver"}}}));
    Navegador nav(nullptr, false);
    nav.resize(1000, 760);
    nav.show();
    ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
    auto* caixa = new MensagensPage({}, s);
    nav.definirInicio(caixa);
    ASSERT_TRUE(apoio::girarAte([&] { return caixa->carregada(); }, 20'000));
    QList<std::pair<QString, QString>> entradas;
    // The header's menu may hold other entries; those with this prefix are the ones that lead to
    // settings, and the inbox's id follows the prefix.
    for (const auto& e : caixa->entradasDoCabecalho())
        if (e.first.startsWith(u"atendimento-pro:"_s)) entradas << e;
    ASSERT_EQ(entradas.size(), 2);
    EXPECT_EQ(entradas[0], (std::pair{u"atendimento-pro:whatsapp:1"_s, u"Zurorovavov Eve · Loja"_s}));
    EXPECT_EQ(entradas[1].first, u"atendimento-pro:site:9"_s);
    // An inbox gone since the menu opened opens nothing.
    caixa->escolherNoCabecalho(u"atendimento-pro:whatsapp:7"_s);
    EXPECT_EQ(nav.paginaAtual(), caixa);
    // Counted only now because the inbox page may already have asked for the same route, and those
    // requests are not the settings page's.
    const qsizetype cargas = servidor.mensagens.pedidos("GET", kRota).size();
    caixa->escolherNoCabecalho(u"atendimento-pro:whatsapp:1"_s);
    auto* aberta = qobject_cast<AtendimentoPage*>(nav.paginaAtual());
    ASSERT_TRUE(aberta);
    EXPECT_EQ(aberta->objectName(), u"atendimento-whatsapp:1"_s);
    // The snapshot alone is not enough: the page may still be loading its optional parts, so the
    // wait also needs it to be idle.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return aberta->cliente()->retrato().has_value() && !aberta->ocupada(); }, 20'000));
    EXPECT_EQ(aberta->titulo(), u"Zurorovavov Eve · Loja"_s);
    // At least one more, not exactly one, since the inbox page is still alive and may load the
    // same route meanwhile.
    EXPECT_GE(servidor.mensagens.pedidos("GET", kRota).size(), cargas + 1) << "the page's own client loads";
    // Back returns to the inbox and drops the client.
    QPointer<AtendimentoCliente> cliente(aberta->cliente());
    aberta->findChild<QToolButton*>(u"atendimento-voltar"_s)->click();
    girar(50);
    // Objects released with `deleteLater` are deleted on a DeferredDelete event. Sending those
    // events here makes the deletion happen before the checks instead of at some later turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nav.paginaAtual(), caixa);
    // Either outcome is accepted: the client is already deleted, or it still exists but no longer
    // counts as current.
    EXPECT_TRUE(!cliente || !cliente->atual());
}

TEST_F(PaginaDoAtendimento, EachRoleSeesItsTabsAndOnlyAdministratorsEdit) {
    struct Caso {
        Json conta;
        int abas;
        bool edita;
        bool campanhas; // recipients and templates requested
        QString titulo;
    };
    // The seventh tab, the campaigns, needs both an editing role and the right channel. "dono" and
    // "administrar" on whatsapp:1 get 7, the reading roles get 6, and an administrator of the site
    // inbox edits but still has 6 and asks for no recipients or templates.
    const Caso casos[] = {
        {contaWhats(u"whatsapp:1"_s, u"dono"_s), 7, true, true, u"Zurorovavov Eve · Loja"_s},
        {contaWhats(u"whatsapp:1"_s, u"administrar"_s), 7, true, true, u"Zurorovavov Eve · Loja"_s},
        {contaWhats(u"whatsapp:1"_s, u"ver"_s), 6, false, false, u"Zurorovavov Eve · Loja"_s},
        {contaWhats(u"whatsapp:1"_s, u"responder"_s), 6, false, false, u"Zurorovavov Eve · Loja"_s},
        {Json{{"id", "site:2"}, {"canal", "site"}, {"apelido", "Chat da loja"}, {"papel", "administrar"}}, 6,
         true, false, u"Zurorovavov Eve · Chat da loja"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.conta.dump());
        const QString id = json::qs(c.conta["id"]);
        // SetUp gives a snapshot to whatsapp:1 only; site:2 would have none without this line.
        servidor.mensagens.atendimento[id] = atendimentoDeExemplo();
        // The request log is emptied for each case, so the exact counts below belong to this page
        // alone.
        servidor.servidor.limparPedidos();
        AtendimentoPage& p = abrir(c.conta);
        EXPECT_EQ(p.titulo(), c.titulo);
        EXPECT_EQ(abasMostradas().size(), c.abas);
        // `value(6)` gives an empty string when the index is out of range, so the six-tab cases
        // compare equal to QString() instead of failing on a bad index.
        EXPECT_EQ(abasMostradas().value(6), c.abas == 7 ? u"Campanhas"_s : QString());
        EXPECT_EQ(abasMostradas().first(), u"Respostas prontas"_s);
        // For a reader these controls must not exist at all, since the check is on finding them
        // and not on whether they are visible or enabled.
        for (const QString& controle :
             {u"atendimento-novo-respostas"_s, u"atendimento-novo-macros"_s, u"atendimento-novo-etiquetas"_s,
              u"atendimento-novo-artigos"_s, u"atendimento-config"_s, u"atendimento-vincular-empresa"_s,
              u"atendimento-cadastrar-anexo"_s, u"atendimento-retirar-a/../b"_s})
            EXPECT_EQ(achar(controle) != nullptr, c.edita) << controle.toStdString();
        if (!c.edita) {
            // A row of someone who only reads opens nothing.
            achar<Tocavel>(u"atendimento-item-respostas-r1"_s)->tocar();
            girar(50);
            EXPECT_FALSE(largura::painelAberto(janela.get()));
        }
        const QString rota = u"/atendimento/conta/"_s + id;
        EXPECT_EQ(servidor.mensagens.pedidos("GET", rota + u"/destinatarios"_s).size(), c.campanhas ? 1 : 0);
        EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/"_s + id + u"/modelos"_s).size(),
                  c.campanhas ? 1 : 0);
        // The report is asked for once whatever the role or channel, unlike the recipients and
        // templates.
        EXPECT_EQ(servidor.mensagens.pedidos("GET", rota + u"/relatorio"_s).size(), 1);
        EXPECT_TRUE(p.partesQueFalharam().isEmpty());
        // Names from the server are plain text.
        auto* anexo = achar(u"atendimento-anexo-a/../b"_s);
        ASSERT_TRUE(anexo);
        bool simples = false;
        for (QLabel* l : anexo->findChildren<QLabel*>())
            if (l->text() == u"<b>tabela</b>.pdf"_s) simples = l->textFormat() == Qt::PlainText;
        EXPECT_TRUE(simples);
    }
}

TEST_F(PaginaDoAtendimento, AFailedLoadSaysWhyAndTryAgainLoads) {
    struct Caso {
        apoio::Falha falha;
        QString texto;
    };
    // A cut connection brings no HTTP status to explain itself, so this case expects the general
    // sentence, while 404 and 403 have their own.
    apoio::Falha cortada;
    cortada.status = 0;
    cortada.cortar = true;
    const Caso casos[] = {
        {apoio::Falha{.status = 404}, u"O Zurorovavov Eve ainda não está ativo para esta caixa."_s},
        {apoio::Falha{.status = 403}, u"Você não tem permissão para esta ação."_s},
        {cortada, u"Não foi possível carregar o atendimento."_s},
    };
    bool primeira = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + kRota, c.falha);
        if (primeira) {
            // Only the first case opens a page. The others reload the same one, so each new error
            // has to replace the sentence of the previous one.
            abrir();
        } else {
            assincrono::soltar(pagina->carregar(), u"teste"_s);
            assentar();
        }
        primeira = false;
        ASSERT_TRUE(pagina->erroDaCarga());
        auto* erro = achar<QLabel>(u"atendimento-erro"_s);
        ASSERT_TRUE(erro);
        EXPECT_EQ(erro->text(), c.texto);
        EXPECT_FALSE(achar(u"atendimento-abas"_s)) << "the error replaces the tabs";
        // The request log is not cleared between cases, so this covers all the loads so far: the
        // report waits for the main snapshot and is not asked for when that fails.
        EXPECT_TRUE(servidor.mensagens.pedidos("GET", kRota + u"/relatorio"_s).isEmpty())
            << "no optional load ran";
        if (c.falha.status == 404)
            capturar(pagina.get(), u"atendimento_erro"_s, [&] {
                servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + kRota, c.falha);
            });
    }
    // No failure is pending any more, so the button's load gets the real snapshot and the error
    // view gives way to the tabs.
    achar<QPushButton>(u"atendimento-tentar-de-novo"_s)->click();
    assentar();
    EXPECT_FALSE(pagina->erroDaCarga());
    EXPECT_EQ(abasMostradas().size(), 7);
    // The error view replaces tabs even over an older snapshot.
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + kRota, apoio::Falha{.status = 404});
    assincrono::soltar(pagina->carregar(), u"teste"_s);
    assentar();
    EXPECT_TRUE(achar(u"atendimento-erro"_s));
    EXPECT_FALSE(achar(u"atendimento-abas"_s));
}

TEST_F(PaginaDoAtendimento, PartsThatFailToLoadAreNamedOnceInTheBanner) {
    // Three requests fail but only two parts are affected, because recipients and templates both
    // belong to the campaigns. It is a lambda because the captures need the same failures set
    // again before each reload.
    const auto falhar = [this] {
        servidor.mensagens.falhar("GET", u"/conta/whatsapp:1/pessoas"_s, {500});
        servidor.mensagens.falhar("GET", kRota + u"/destinatarios"_s, {500});
        servidor.mensagens.falhar("GET", u"/conta/whatsapp:1/modelos"_s, {500});
    };
    falhar();
    AtendimentoPage& p = abrir();
    // "Campanhas" appears once although both of its requests failed.
    EXPECT_EQ(p.partesQueFalharam(), (QStringList{u"Agentes"_s, u"Campanhas"_s}));
    auto* texto = achar<QLabel>(u"atendimento-aviso-parcial-texto"_s);
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->text(), u"Parte dos dados não carregou: Agentes, Campanhas"_s);
    EXPECT_TRUE(p.pessoas().isEmpty());
    EXPECT_TRUE(p.destinatarios().isEmpty());
    EXPECT_TRUE(p.modelosElegiveis().empty());
    EXPECT_FALSE(achar<QPushButton>(u"atendimento-criar-campanha"_s)->isEnabled()) << "no template to send";
    // A failed part does not stop the others: the report is there even though people, recipients
    // and templates are missing.
    EXPECT_TRUE(p.relatorio().has_value());
    capturar(pagina.get(), u"atendimento_parcial"_s, falhar);
    // Trying again clears the banner once everything loads.
    achar<QPushButton>(u"atendimento-aviso-tentar"_s)->click();
    assentar();
    EXPECT_TRUE(p.partesQueFalharam().isEmpty());
    EXPECT_FALSE(achar(u"atendimento-aviso-parcial"_s));
    EXPECT_EQ(p.pessoas().size(), 2);
    // Only approved templates without a header or a numbered variable, in the order received.
    ASSERT_EQ(p.modelosElegiveis().size(), 2u);
    EXPECT_EQ(p.modelosElegiveis()[0].nome(), u"promo"_s);
    EXPECT_EQ(p.modelosElegiveis()[1].nome(), u"aviso"_s);
    // With nothing picked by hand, the first eligible template is the chosen one.
    EXPECT_EQ(p.modeloEscolhido()->nome(), u"promo"_s);
}

TEST_F(PaginaDoAtendimento, RecordsAreSavedWithTheirExactKeysAndARefusalKeepsTheEdits) {
    AtendimentoPage& p = abrir();
    // A new label: POST "/etiquetas" with only what the editor filled.
    achar<QPushButton>(u"atendimento-novo-etiquetas"_s)->click();
    EditorAtendimento* e = editor();
    ASSERT_TRUE(e);
    e->findChild<QLineEdit*>(u"atendimento-editor-nome"_s)->setText(u"Atraso"_s);
    // The colour buttons carry their colour in the object name, and the same text goes into the
    // body's "cor".
    e->findChild<QPushButton*>(u"cor-#d97706"_s)->click();
    e->findChild<QPushButton*>(u"atendimento-editor-salvar"_s)->click();
    ASSERT_TRUE(avisou(u"Salvo."_s));
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
    auto posts = servidor.mensagens.pedidos("POST", kRota + u"/etiquetas"_s);
    ASSERT_EQ(posts.size(), 1);
    // Comparing the whole compact text also proves what is absent: a new record is sent without an
    // id or empty fields.
    EXPECT_EQ(json::compacto(json::ler(posts[0].corpo)), R"({"nome":"Atraso","cor":"#d97706"})");
    assentar();
    // One label from the sample plus the new one.
    EXPECT_EQ(p.cliente()->retrato()->etiquetas.size(), 2) << "the snapshot was loaded again";

    // The configuration goes by PUT "/config" with the language; a refusal keeps the editor
    // open with what the person typed.
    AvisoNoTopo::esconderAvisos();
    // Only the first PUT is refused, so the second save of the same form can succeed. The reply
    // carries a message of its own, yet the notice expected is the page's fixed sentence for this
    // status.
    servidor.mensagens.falhar("PUT", kRota + u"/config"_s, {422},
                              R"({"error":{"type":"x","message":"segredo 123"}})");
    achar<QPushButton>(u"atendimento-config"_s)->click();
    e = editor();
    ASSERT_TRUE(e);
    e->findChild<QLineEdit*>(u"atendimento-editor-fuso"_s)->setText(u"America/Manaus"_s);
    e->findChild<QPushButton*>(u"atendimento-editor-salvar"_s)->click();
    ASSERT_TRUE(avisou(u"Revise os campos e tente novamente."_s));
    assentar();
    ASSERT_TRUE(largura::painelAberto(janela.get())) << "the refused form is still there";
    // The same editor pointer is used after the refusal: the form was neither closed nor built
    // again, and its text is what was typed, not the value from the snapshot.
    EXPECT_EQ(e->findChild<QLineEdit*>(u"atendimento-editor-fuso"_s)->text(), u"America/Manaus"_s);
    e->findChild<QPushButton*>(u"atendimento-editor-salvar"_s)->click();
    ASSERT_TRUE(avisou(u"Salvo."_s));
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
    const auto puts = servidor.mensagens.pedidos("PUT", kRota + u"/config"_s);
    // One refused and one accepted; the second body is the one checked.
    ASSERT_EQ(puts.size(), 2);
    const Json corpo = json::ler(puts[1].corpo);
    // The sample configuration has no language, so this key is added when saving.
    EXPECT_EQ(corpo.value("idioma", Json()), "pt");
    EXPECT_EQ(corpo.value("fuso", Json()), "America/Manaus");
    // The teams were not touched in the form and must go back complete, members and capacities
    // included; changing only the time zone must not drop them.
    EXPECT_EQ(json::compacto(corpo["equipes"]),
              R"([{"id":"t1","nome":"Vendas","membros":[{"id":"u1","capacidade":10}]}])");
    assentar();
    EXPECT_EQ(p.cliente()->retrato()->config.value("fuso", Json()), "America/Manaus");

    // An existing reply goes back whole, its id included.
    achar<Tocavel>(u"atendimento-item-respostas-r1"_s)->tocar();
    e = editor();
    ASSERT_TRUE(e);
    e->findChild<QLineEdit*>(u"atendimento-editor-atalho"_s)->setText(u"ola"_s);
    e->findChild<QPushButton*>(u"atendimento-editor-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 20'000));
    posts = servidor.mensagens.pedidos("POST", kRota + u"/respostas"_s);
    ASSERT_EQ(posts.size(), 1);
    // Only the shortcut differs from the sample. The "{nome}" placeholder returns as written, not
    // filled in.
    EXPECT_EQ(json::compacto(json::ler(posts[0].corpo)),
              R"({"id":"r1","nome":"Boas-vindas","atalho":"ola","texto":"Olá {nome}"})");
    // Leaving an editor sends nothing.
    assentar();
    // Counted after settling, so the reload that follows the previous save is not mistaken for
    // something the abandoned editor sent.
    const int antes = servidor.servidor.pedidos().size();
    achar<QPushButton>(u"atendimento-novo-macros"_s)->click();
    e = editor();
    ASSERT_TRUE(e);
    e->findChild<QToolButton*>(u"atendimento-editor-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
    girar(50);
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(PaginaDoAtendimento, TheCatalogueTakesFilesUpToFiveMegabytesAndRemovesByOneEncodedSegment) {
    QTemporaryDir pastaDeArquivos;
    ASSERT_TRUE(pastaDeArquivos.isValid());
    // Sets the file's length without writing its content, which is enough for a check on size and
    // keeps the large ones quick to make.
    const auto arquivo = [&](const QString& nome, qint64 tamanho) {
        const QString caminho = pastaDeArquivos.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(tamanho));
        return caminho;
    };
    AtendimentoPage& p = abrir();
    struct Caso {
        QString caminho;
        bool aceito;
    };
    const QString fila = pastaDeArquivos.filePath(u"fila"_s);
    // A named pipe in place of a file: opening one for reading normally blocks until something
    // opens it for writing, so this case would hang if the page read whatever path it was given.
    // Access is limited to the owner.
    ASSERT_EQ(::mkfifo(fila.toLocal8Bit().constData(), 0600), 0);
    // The limit is inclusive: a file of exactly kMaiorAnexo bytes is accepted and one byte more is
    // refused. The last case has an extension with no known type, to see which type is sent in its
    // place.
    const Caso casos[] = {
        {arquivo(u"limite.pdf"_s, AtendimentoPage::kMaiorAnexo), true},
        {arquivo(u"grande.pdf"_s, AtendimentoPage::kMaiorAnexo + 1), false},
        {fila, false},
        {arquivo(u"dados.xyz"_s, 3), true},
    };
    // The number of uploads the server should have seen so far; over the four cases it goes 1, 1,
    // 1, 2.
    int aceitos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        // For a refused file the wait below ends on any visible notice, so one left by the
        // previous case would end it too early.
        AvisoNoTopo::esconderAvisos();
        escolhido = c.caminho;
        assincrono::soltar(p.cadastrarAnexo(), u"teste"_s);
        if (c.aceito) ++aceitos;
        // The file is read off the interface thread before anything is sent or refused.
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                return c.aceito ? servidor.mensagens.pedidos("POST", kRota + u"/anexos"_s).size() == aceitos
                                : !AvisoNoTopo::avisosVisiveis().isEmpty();
            },
            20'000));
        assentar();
        // The size sentence belongs to the oversized file. For the pipe it is enough that some
        // notice appears and nothing is sent.
        if (!c.aceito && c.caminho != fila)
            EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"O arquivo deve ter até 5 MB."_s));
        EXPECT_EQ(servidor.mensagens.pedidos("POST", kRota + u"/anexos"_s).size(), aceitos);
    }
    const auto posts = servidor.mensagens.pedidos("POST", kRota + u"/anexos"_s);
    ASSERT_EQ(posts.size(), 2);
    const Json primeiro = json::ler(posts[0].corpo);
    EXPECT_EQ(primeiro.value("nome", Json()), "limite.pdf");
    EXPECT_EQ(primeiro.value("tipo", Json()), "application/pdf");
    EXPECT_EQ(primeiro.value("uso", Json()), "resposta_pronta");
    // Decoding the data gives back the full size, so a file at the limit is sent whole.
    EXPECT_EQ(QByteArray::fromBase64(json::qs(primeiro["dados"]).toLatin1()).size(),
              AtendimentoPage::kMaiorAnexo);
    EXPECT_EQ(json::ler(posts[1].corpo).value("tipo", Json()), "application/octet-stream");
    // One attachment from the sample plus the two accepted.
    EXPECT_EQ(p.cliente()->retrato()->anexos.size(), 3) << "reloaded after each addition";
    // Removal acts at once, with the server's id as one segment of the path.
    achar<QToolButton>(u"atendimento-retirar-a/../b"_s)->click();
    assentar();
    int retiradas = 0;
    for (const apoio::PedidoGravado& pedido : servidor.servidor.pedidos()) {
        // The raw target is compared because it keeps the percent-encoding. The id "a/../b" must
        // appear as "a%2F..%2Fb": with bare slashes it would be several segments, and ".." could
        // lead to another path.
        retiradas += pedido.metodo == "DELETE" &&
                     pedido.alvo.endsWith("/atendimento/conta/whatsapp%3A1/anexos/a%2F..%2Fb");
    }
    ASSERT_EQ(retiradas, 1);
    EXPECT_EQ(p.cliente()->retrato()->anexos.size(), 2);
    EXPECT_FALSE(achar(u"atendimento-anexo-a/../b"_s));
    achar<QTabWidget>(u"atendimento-abas"_s)->setCurrentIndex(3);
    capturar(pagina.get(), u"atendimento_distribuicao"_s);
    // Linking a company sends only the team's id.
    assincrono::soltar(p.vincularEmpresa(u"emp2"_s), u"teste"_s);
    assentar();
    const auto empresa = servidor.mensagens.pedidos("PUT", kRota + u"/empresa"_s);
    ASSERT_EQ(empresa.size(), 1);
    EXPECT_EQ(json::compacto(json::ler(empresa[0].corpo)), R"({"equipe":"emp2"})");
    // "Filial" is the name of emp2 in the sample's list of companies, so the snapshot shows the
    // new link although only the id was sent.
    EXPECT_EQ(p.cliente()->retrato()->empresa.value("nome", Json()), "Filial");
}

TEST_F(PaginaDoAtendimento, ACampaignIsConfirmedAndTheSameChoiceKeepsItsKey) {
    AtendimentoPage& p = abrir();
    // 101 recipients: refused without a dialog.
    for (const Json& d : servidor.mensagens.destinatarios[u"whatsapp:1"_s])
        p.marcarDestinatario(json::qs(d["id"]), true);
    assincrono::soltar(p.criarCampanha(), u"teste"_s);
    ASSERT_TRUE(avisou(u"Preencha os campos obrigatórios."_s));
    EXPECT_FALSE(largura::painelAberto(janela.get()));
    // The refusal comes before a key is made, so an invalid selection leaves no attempt behind.
    EXPECT_FALSE(p.chaveDaCampanha());
    // 100 open the dialog; cancelling sends nothing.
    p.marcarDestinatario(u"c200"_s, false);
    assincrono::soltar(p.criarCampanha(), u"teste"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    largura::Painel* dialogo = largura::painelAberto(janela.get());
    EXPECT_EQ(dialogo->findChild<QLabel*>(u"atendimento-campanha-texto"_s)->text(),
              u"promo\nOfertas da semana\nDestinatários com opt-in: 100"_s);
    dialogo->findChild<QPushButton*>(u"atendimento-campanha-cancelar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", kRota + u"/campanhas"_s).isEmpty());
    // The key already exists although the dialog was cancelled: it is made before the
    // confirmation. It is kept here to compare with the key of another selection.
    const QString primeira = *p.chaveDaCampanha();

    // Two recipients ticked in another order send the same key; a failure keeps it too.
    for (const Json& d : servidor.mensagens.destinatarios[u"whatsapp:1"_s])
        p.marcarDestinatario(json::qs(d["id"]), false);
    // Sends a campaign from start to end: clears the selection, ticks the ids in the order given,
    // opens the dialog, confirms it and waits for the page to settle. The order of ticking is what
    // the first two calls vary.
    const auto enviar = [&](const QStringList& ids) {
        for (const Json& d : servidor.mensagens.destinatarios[u"whatsapp:1"_s])
            p.marcarDestinatario(json::qs(d["id"]), false);
        for (const QString& id : ids)
            p.marcarDestinatario(id, true);
        assincrono::soltar(p.criarCampanha(), u"teste"_s);
        EXPECT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
        largura::painelAberto(janela.get())
            ->findChild<QPushButton*>(u"atendimento-campanha-confirmar"_s)
            ->click();
        assentar();
    };
    // Only the first send is refused. The retry must repeat the key, so that the server can
    // recognise the same attempt instead of taking it for a second campaign.
    servidor.mensagens.falhar("POST", kRota + u"/campanhas"_s, {429},
                              R"({"error":{"type":"atendimento_limite_diario","message":"limite"}})");
    enviar({u"c102"_s, u"c101"_s});
    ASSERT_TRUE(avisou(u"O limite diário de campanhas foi atingido."_s));
    AvisoNoTopo::esconderAvisos();
    enviar({u"c101"_s, u"c102"_s});
    ASSERT_TRUE(avisou(u"Operação concluída."_s));
    auto posts = servidor.mensagens.pedidos("POST", kRota + u"/campanhas"_s);
    ASSERT_EQ(posts.size(), 2);
    const Json corpo = json::ler(posts[1].corpo);
    // The bodies are equal in full, key included, though one selection was ticked c102, c101 and
    // the other c101, c102. The order of ticking must therefore affect neither the key nor the
    // list of contacts.
    EXPECT_EQ(json::compacto(json::ler(posts[0].corpo)), json::compacto(corpo));
    EXPECT_NE(json::qs(corpo["chave"]), primeira) << "other recipients, another key";
    EXPECT_EQ(json::qs(corpo["chave"]).size(), 24);
    // The key differs from run to run, so it is left out and only the three fixed fields are
    // compared.
    EXPECT_EQ(json::compacto(Json{
                  {"modelo", corpo["modelo"]}, {"idioma", corpo["idioma"]}, {"contatos", corpo["contatos"]}}),
              R"({"modelo":"promo","idioma":"pt_BR","contatos":["c101","c102"]})");
    // Two requests arrived but one campaign is stored, since the refused one left nothing.
    EXPECT_EQ(servidor.mensagens.campanhas.size(), 1);
    EXPECT_EQ(p.relatorio()->value("campanhas", Json()).size(), 1u) << "the report was read again";
    EXPECT_EQ(p.selecionados().size(), 2) << "the selection stays";
    // One recipient more makes a new key.
    AvisoNoTopo::esconderAvisos();
    enviar({u"c101"_s, u"c102"_s, u"c103"_s});
    ASSERT_TRUE(avisou(u"Operação concluída."_s));
    posts = servidor.mensagens.pedidos("POST", kRota + u"/campanhas"_s);
    ASSERT_EQ(posts.size(), 3);
    // The key belongs to the exact selection: adding c103 changes it, even right after a success.
    EXPECT_NE(json::ler(posts[2].corpo)["chave"], corpo["chave"]);
    auto* abas = achar<QTabWidget>(u"atendimento-abas"_s);
    // Index 6 is the campaigns tab, which exists here because the default account may run them.
    abas->setCurrentIndex(6);
    capturar(pagina.get(), u"atendimento_campanhas"_s);
}

TEST_F(PaginaDoAtendimento, AfterAnAccountSwitchNothingIsSentAndThePageSaysSo) {
    AtendimentoPage& p = abrir();
    achar<QPushButton>(u"atendimento-novo-respostas"_s)->click();
    EditorAtendimento* e = editor();
    ASSERT_TRUE(e);
    // Something is typed first, so the switch happens with unsaved work in an open editor.
    e->findChild<QLineEdit*>(u"atendimento-editor-nome"_s)->setText(u"Prazo"_s);
    conta.trocar(u"bruno"_s);
    girar(50);
    EXPECT_TRUE(e->mostraContaMudou());
    // The editor itself refuses to save once the account has changed; it does not depend on the
    // page to stop it.
    EXPECT_FALSE(e->salvar());
    ASSERT_TRUE(achar<QLabel>(u"atendimento-conta-mudou"_s));
    EXPECT_EQ(achar<QLabel>(u"atendimento-conta-mudou"_s)->text(), u"A conta mudou. Abra novamente."_s);
    // The title loses the inbox's name, which belonged to the previous account.
    EXPECT_EQ(p.titulo(), u"Zurorovavov Eve"_s);
    largura::painelAberto(janela.get())->fechar();
    girar(50);
    // The log is emptied after the switch, so what is found below was sent by the three calls that
    // follow or by the messaging state.
    servidor.servidor.limparPedidos();
    // The page's actions are called directly because the view no longer offers their buttons; each
    // must check the account for itself.
    assincrono::soltar(p.carregar(), u"teste"_s);
    assincrono::soltar(p.cadastrarAnexo(), u"teste"_s);
    assincrono::soltar(p.vincularEmpresa(u"emp1"_s), u"teste"_s);
    girar(100);
    // What the page sends: its inbox's routes and the inbox's people. The messaging state
    // reloads for the new account on its own (its device, queue, windows), and on a busy
    // machine some of that is still on its way here.
    QStringList daPagina;
    // The prefix covers the inbox's route and everything under it. The people list lives on
    // another route, so it is compared separately.
    for (const apoio::PedidoGravado& r : servidor.servidor.pedidos())
        if (r.caminho.startsWith(u"/v1/zu/mensagens"_s + kRota) ||
            r.caminho == u"/v1/zu/mensagens/conta/whatsapp:1/pessoas"_s)
            daPagina << QString::fromLatin1(r.metodo) + u' ' + r.caminho;
    EXPECT_TRUE(daPagina.isEmpty()) << daPagina.join(u", "_s).toStdString();
}

} // namespace
