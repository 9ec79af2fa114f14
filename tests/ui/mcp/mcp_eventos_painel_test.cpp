#include "ui/mcp/ficha_do_servidor_mcp.h"
#include "ui/mcp/mcp_eventos_painel.h"
#include "ui/mcp/mcp_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/portas/conta_de_sync.h"
#include "equipe/equipe_estado.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QStringList kFerramentasDeEventos{u"notificacoes_assinar"_s, u"notificacoes_cancelar"_s,
                                        u"eventos_listar"_s, u"eventos_tipos"_s};

void guardarFoto(QWidget* w, const QString& nome) {
    apoio::salvarCaptura(w, nome);
    QDir().mkpath(u"/tmp/shots/m89"_s);
    w->grab().save(u"/tmp/shots/m89/"_s + nome + u".png"_s);
}

ServidorMcp servidorDaLoja() {
    ServidorMcp s;
    s.nome = u"Loja <b>&</b> Cia"_s;
    s.slugGravado = u"loja"_s;
    s.url = u"https://loja.exemplo/mcp"_s;
    return s;
}

RelatorioProgramado relatorio(const QString& id, const QString& nome, const QString& slug = u"loja"_s) {
    RelatorioProgramado r;
    r.id = id;
    r.conexaoSlug = slug;
    r.nome = nome;
    r.pedido = u"o resumo de "_s + nome;
    r.agenda = AgendaDeRelatorio{u"diaria"_s, {}, std::nullopt, 9, 0};
    r.fuso = u"America/Sao_Paulo"_s;
    return r;
}

// The account as the screens see it: what it holds and every call made to it.
struct ContaDeEventos {
    QList<TipoDeEventoMcp> tipos = {
        {u"pedido"_s, u"Pedido <i>novo</i> & pago"_s, u"Quando chega um pedido."_s, u"info"_s},
        {u"estoque"_s, u"Estoque baixo"_s, u""_s, u"aviso"_s}};
    QList<AssinaturaDeEventos> assinaturas;
    PreferenciasDeEventos prefs;
    QList<Json> equipes = {
        Json{{"membros", Json::array({Json{{"user_id", "eu"}, {"nome", "Eu"}},
                                      Json{{"user_id", "u-ana"}, {"nome", "Ana <b>Souza</b>"}},
                                      Json{{"user_id", "u-bia"}, {"nome", ""}}})}}};
    QList<RelatorioProgramado> relatorios = {relatorio(u"r1"_s, u"Vendas"_s),
                                             relatorio(u"r2"_s, u"Outro"_s, u"x"_s)};
    QStringList chamadas;
    std::optional<QString> falhar;       // the next call of the loads throws this text
    std::optional<QString> falharAoLigar; // the subscription is refused with this text
    std::shared_ptr<SinalDeFim> segurar; // holds the subscriptions' answer until completed
    std::optional<PreferenciasDeEventos> salvas;
    int cargas = 0;

    ServicosDeEventosMcp servicos() {
        ServicosDeEventosMcp s;
        s.tipos = [this](ServidorMcp) -> QCoro::Task<QList<TipoDeEventoMcp>> {
            ++cargas;
            if (falhar) throw ErroDeEstado(*falhar);
            QList<TipoDeEventoMcp> copia = tipos; // QCoro moves what it returns
            co_return copia;
        };
        s.assinaturas = [this]() -> QCoro::Task<QList<AssinaturaDeEventos>> {
            if (segurar) {
                const auto sinal = segurar;
                co_await sinal->aguardar();
            }
            QList<AssinaturaDeEventos> copia = assinaturas;
            co_return copia;
        };
        s.preferencias = [this](QString) -> QCoro::Task<PreferenciasDeEventos> {
            PreferenciasDeEventos copia = prefs;
            co_return copia;
        };
        s.salvarPreferencias = [this](QString slug, PreferenciasDeEventos p) -> QCoro::Task<> {
            chamadas << u"salvar "_s + slug;
            salvas = p;
            prefs = p;
            co_return;
        };
        s.ligar = [this](ServidorMcp x, QStringList ids) -> QCoro::Task<AssinaturaDeEventos> {
            chamadas << u"ligar "_s + x.slug() + u" "_s + ids.join(u","_s);
            if (ids.isEmpty()) throw ErroDeEstado(u"Não foi possível ativar as notificações do MCP."_s);
            if (falharAoLigar) throw ErroDeEstado(*falharAoLigar);
            AssinaturaDeEventos a{u"a1"_s, x.slug(), u"ativa"_s, ids};
            assinaturas << a;
            co_return a;
        };
        s.desligar = [this](ServidorMcp x, AssinaturaDeEventos a) -> QCoro::Task<> {
            chamadas << u"desligar "_s + x.slug() + u" "_s + a.id;
            assinaturas.clear();
            co_return;
        };
        s.equipes = [this]() -> QCoro::Task<QList<Json>> {
            QList<Json> copia = equipes;
            co_return copia;
        };
        s.idDaConta = [] { return u"eu"_s; };
        s.listarRelatorios = [this]() -> QCoro::Task<QList<RelatorioProgramado>> {
            if (falhar) throw ErroDeEstado(*falhar);
            QList<RelatorioProgramado> copia = relatorios;
            co_return copia;
        };
        s.criarRelatorio = [this](AgendaDeRelatorio a, QString fuso, QString url, QString nome,
                                  QString pedido, QString slug) -> QCoro::Task<RelatorioProgramado> {
            chamadas << u"criar "_s + nome + u" | "_s + pedido + u" | "_s + a.descrever(u"pt"_s) + u" | "_s +
                            fuso + u" | "_s + url + u" | "_s + slug;
            RelatorioProgramado r = relatorio(u"r9"_s, nome);
            r.pedido = pedido;
            r.agenda = a;
            r.fuso = fuso;
            relatorios << r;
            co_return r;
        };
        s.editarRelatorio = [this](QString id, AgendaDeRelatorio a, QString fuso, QString nome,
                                   QString pedido) -> QCoro::Task<> {
            chamadas << u"editar "_s + id + u" "_s + nome + u" | "_s + pedido + u" | "_s +
                            a.descrever(u"pt"_s) + u" | "_s + fuso;
            co_return;
        };
        s.pausarRelatorio = [this](QString id) -> QCoro::Task<> {
            chamadas << u"pausar "_s + id;
            for (auto& r : relatorios)
                if (r.id == id) r.pausado = true;
            co_return;
        };
        s.retomarRelatorio = [this](QString id) -> QCoro::Task<> {
            chamadas << u"retomar "_s + id;
            co_return;
        };
        s.removerRelatorio = [this](QString id) -> QCoro::Task<> {
            chamadas << u"remover "_s + id;
            relatorios.removeIf([&](const RelatorioProgramado& r) { return r.id == id; });
            co_return;
        };
        s.fuso = [] { return u"Etc/GMT+3"_s; };
        return s;
    }
};

// Runs `f` on the modal dialog that opens next.
void naProximaJanela(std::function<void(QWidget*)> f) {
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

class EventosNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        // 2023-11-14 22:13:20 UTC; the screens read local time from it.
        relogio::RelogioManual::instalar(1'700'000'000'000);
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    static QDateTime agora() { return relogio::agora(); }
};

} // namespace

TEST_F(EventosNaTela, TheSummaryAndTheMuteLine) {
    DadosEventosMcp d;
    d.tipos = {
        {u"a"_s, u"A"_s, {}, u"info"_s}, {u"b"_s, u"B"_s, {}, u"info"_s}, {u"c"_s, u"C"_s, {}, u"info"_s}};
    d.pessoas = {{u"1"_s, u"Ana"_s}, {u"2"_s, u"Bia"_s}, {u"3"_s, u"Caio"_s}, {u"4"_s, u"Duda"_s}};
    struct Caso {
        const char* nome;
        QString estado;
        QStringList desligados;
        QList<std::pair<QString, bool>> destinatarios;
        QString resumo;
    };
    const QList<Caso> casos = {
        {"no active subscription", u"invalida"_s, {}, {{u"1"_s, true}}, u"Desligado"_s},
        {"only you", u"ativa"_s, {}, {}, u"Ativo · 3 tipos · só você"_s},
        {"one type, one person off",
         u"ativa"_s,
         {u"a"_s, u"b"_s},
         {{u"1"_s, true}, {u"2"_s, false}},
         u"Ativo · 1 tipo · você + Ana"_s},
        {"two people",
         u"ativa"_s,
         {},
         {{u"2"_s, true}, {u"1"_s, true}},
         u"Ativo · 3 tipos · você + Ana, Bia"_s},
        {"more than two, an unknown id",
         u"ativa"_s,
         {},
         {{u"4"_s, true}, {u"x"_s, true}, {u"1"_s, true}, {u"3"_s, true}},
         u"Ativo · 3 tipos · você + Ana, Caio +1"_s},
    };
    for (const Caso& c : casos) {
        d.assinaturas = {{u"s"_s, u"loja"_s, c.estado, {u"a"_s}}};
        PreferenciasDeEventos p;
        p.tiposDesligados = c.desligados;
        p.destinatarios = c.destinatarios;
        d.preferencias = p;
        EXPECT_EQ(mcp_eventos_painel::resumoEventosMcp(d), c.resumo) << c.nome;
    }

    const QDateTime local = agora().toLocalTime();
    const QDateTime hoje(local.date(), QTime(23, 45), local.timeZone());
    const QDateTime amanha(local.date().addDays(1), QTime(8, 5), local.timeZone());
    EXPECT_EQ(mcp_eventos_painel::textoSilenciadoAte(hoje.toUTC(), agora()), u"Silenciado até 23:45"_s);
    EXPECT_EQ(mcp_eventos_painel::textoSilenciadoAte(amanha.toUTC(), agora()),
              u"Silenciado até "_s + amanha.toString(u"dd/MM"_s) + u" 08:05"_s);
    PreferenciasDeEventos p;
    EXPECT_FALSE(mcp_eventos_painel::silenciadoAgora(p, agora()));
    p.silenciadoAte = agora();
    EXPECT_FALSE(mcp_eventos_painel::silenciadoAgora(p, agora()));
    p.silenciadoAte = agora().addSecs(1);
    EXPECT_TRUE(mcp_eventos_painel::silenciadoAgora(p, agora()));
}

TEST_F(EventosNaTela, TheLoadKeepsThisServersSubscriptionsAndTeamMatesOtherThanYou) {
    ContaDeEventos conta;
    conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}},
                         {u"a2"_s, u"outra"_s, u"ativa"_s, {u"x"_s}}};
    conta.equipes << Json{{"membros", Json::array({Json{{"user_id", "u-ana"}, {"nome", "Ana de novo"}},
                                                   Json{{"user_id", ""}}, Json{{"nome", "sem id"}}})}}
                  << Json{{"sem_membros", true}};
    ServicosDeEventosMcp s = conta.servicos();
    const DadosEventosMcp d = apoio::aguardar(
        mcp_eventos_painel::carregarEventosDoMcp(s, servidorDaLoja(), ContextoDaContaApi::Captura{}));
    ASSERT_EQ(d.assinaturas.size(), 1);
    EXPECT_EQ(d.assinaturas[0].id, u"a1"_s);
    EXPECT_EQ(d.tipos.size(), 2);
    // Ana is in both teams: her place is her first one's, her name the last team's.
    const QList<std::pair<QString, QString>> pessoas = {{u"u-ana"_s, u"Ana de novo"_s},
                                                        {u"u-bia"_s, u"u-bia"_s}};
    EXPECT_EQ(d.pessoas, pessoas);

    // The account changes between two steps: the load fails.
    bool mudou = false;
    s.atual = [&mudou](const ContextoDaContaApi::Captura&) { return !mudou; };
    s.assinaturas = [&mudou]() -> QCoro::Task<QList<AssinaturaDeEventos>> {
        mudou = true;
        co_return QList<AssinaturaDeEventos>{};
    };
    EXPECT_THROW(apoio::aguardar(mcp_eventos_painel::carregarEventosDoMcp(s, servidorDaLoja(),
                                                                          ContextoDaContaApi::Captura{})),
                 ErroDeEstado);
}

namespace {

// The signed-in account on the account server's stand-in.
class ContaNaSimulada : public app_state::ContaDeSync {
public:
    explicit ContaNaSimulada(QString base) : _base(std::move(base)), _anterior(app_state::contaDeSync()) {
        app_state::instalarContaDeSync(this);
    }
    ~ContaNaSimulada() override { app_state::instalarContaDeSync(_anterior); }
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{u"zu"_s, _base, true, false};
    }
    QString idDaConta() const override { return u"conta-principal"_s; }
    bool contaConectada() const override { return true; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-principal"_s; }

private:
    QString _base;
    app_state::ContaDeSync* _anterior;
};

} // namespace

// The program's own services: the team list the team state holds, each team's members asked
// of the team server, the account itself left out.
TEST_F(EventosNaTela, TheSystemsServicesOfferThePeopleOfEveryTeamOfTheAccount) {
    apoio::ContaSimulada servidor;
    for (const auto& [id, nome] : {std::pair{u"u-ana"_s, u"Ana Souza"_s},
                                   {u"u-bia"_s, u"Bia <b>Lima</b>"_s},
                                   {u"u-caio"_s, u"Caio"_s}})
        servidor.adicionarTitular({id, id + u"@lumora.test"_s, nome, u"chave-"_s + id, QString()});
    const QString suporte = servidor.equipes.criar(
        Json{{"nome", "Suporte"}}, {{u"conta-principal"_s, u"dono"_s}, {u"u-ana"_s, u"membro"_s}});
    const QString vendas = servidor.equipes.criar(
        Json{{"nome", "Vendas"}},
        {{u"u-bia"_s, u"dono"_s}, {u"conta-principal"_s, u"membro"_s}, {u"u-ana"_s, u"membro"_s}});
    // A team the account is not in is never asked about.
    const QString alheia = servidor.equipes.criar(Json{{"nome", "Alheia"}}, {{u"u-caio"_s, u"dono"_s}});
    ContaNaSimulada conta(servidor.base());
    EquipeEstado& equipes = EquipeEstado::instance();
    equipes.reiniciarParaTeste();
    apoio::aguardar(equipes.carregar());
    ASSERT_EQ(equipes.equipes().size(), 2);

    ContaDeEventos eventos;
    ServicosDeEventosMcp s = ServicosDeEventosMcp::doSistema(nullptr, &equipes);
    const ServicosDeEventosMcp falsos = eventos.servicos();
    s.tipos = falsos.tipos;
    s.assinaturas = falsos.assinaturas;
    s.preferencias = falsos.preferencias;
    s.salvarPreferencias = falsos.salvarPreferencias;
    s.listarRelatorios = falsos.listarRelatorios;
    const auto carregar = [&] {
        return apoio::aguardar(mcp_eventos_painel::carregarEventosDoMcp(s, servidorDaLoja(), s.capturar()));
    };
    const auto pedidosA = [&](const QString& equipe) {
        return servidor.pedidos("GET", u"/v1/zu/equipe/"_s + equipe);
    };
    const DadosEventosMcp d = carregar();
    const QList<std::pair<QString, QString>> pessoas = {{u"u-ana"_s, u"Ana Souza"_s},
                                                        {u"u-bia"_s, u"Bia <b>Lima</b>"_s}};
    EXPECT_EQ(d.pessoas, pessoas);
    EXPECT_EQ(pedidosA(suporte), 1);
    EXPECT_EQ(pedidosA(vendas), 1);
    EXPECT_EQ(pedidosA(alheia), 0);

    // The panel offers them, by name, as plain text.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PainelEventosMcp painel(servidorDaLoja(), s);
        painel.resize(560, 760);
        painel.show();
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.dados(); }));
        ASSERT_NE(painel.findChild<Interruptor*>(u"pessoa-u-bia"_s), nullptr);
        EXPECT_EQ(painel.findChild<QLabel*>(u"pessoa-u-bia-rotulo"_s)->text(), u"Bia <b>Lima</b>"_s);
        EXPECT_EQ(painel.findChild<QLabel*>(u"pessoa-u-bia-rotulo"_s)->textFormat(), Qt::PlainText);
        EXPECT_EQ(painel.findChild<Interruptor*>(u"pessoa-conta-principal"_s), nullptr);
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&painel, escuro ? u"eventos_painel_equipes_escuro"_s : u"eventos_painel_equipes_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // A team the server cannot answer for fails the load.
    servidor.falhar("GET", u"/v1/zu/equipe/"_s + vendas, {500});
    EXPECT_ANY_THROW(carregar());
    // Without teams nobody is asked and nobody is offered.
    equipes.reiniciarParaTeste();
    const int antes = pedidosA(suporte);
    EXPECT_TRUE(carregar().pessoas.isEmpty());
    EXPECT_EQ(pedidosA(suporte), antes);
    EXPECT_TRUE(apoio::aguardar(ServicosDeEventosMcp::doSistema(nullptr, nullptr).equipes()).isEmpty());
}

TEST_F(EventosNaTela, TheCardShowsTheStateAndReloadsAfterThePanel) {
    ContaDeEventos conta;
    int aberturas = 0;
    auto abrir = [&](QWidget*, const ServidorMcp& s, const ServicosDeEventosMcp&) {
        EXPECT_EQ(s.slug(), u"loja"_s);
        ++aberturas;
    };
    {
        conta.segurar = std::make_shared<SinalDeFim>();
        CartaoEventosDoMcp cartao(servidorDaLoja(), conta.servicos(), abrir);
        cartao.resize(520, 80);
        EXPECT_EQ(cartao.textoDoEstado(), u"Carregando…"_s);
        EXPECT_EQ(cartao.icone(), u"sinoRiscado"_s);
        conta.segurar->completar();
        conta.segurar.reset();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.carregado(); }));
        EXPECT_EQ(cartao.textoDoEstado(), u"Desligado"_s);
        EXPECT_EQ(cartao.icone(), u"sinoRiscado"_s);
        EXPECT_TRUE(cartao.textoDoSilencio().isEmpty());

        // On and muted until later today (or tomorrow): the paused bell and the mute line.
        conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};
        conta.prefs.silenciadoAte = agora().addSecs(3600);
        conta.prefs.destinatarios = {{u"u-ana"_s, true}};
        const int antes = conta.cargas;
        cartao.findChild<QPushButton*>(u"mcp-eventos-abrir"_s)->click();
        EXPECT_EQ(aberturas, 1);
        ASSERT_TRUE(
            apoio::girarAte([&] { return conta.cargas == antes + 1 && cartao.icone() == u"sinoPausado"_s; }));
        EXPECT_EQ(cartao.textoDoEstado(), u"Ativo · 2 tipos · você + Ana <b>Souza</b>"_s);
        EXPECT_EQ(cartao.findChild<QLabel*>(u"mcp-eventos-cartao-estado"_s)->textFormat(), Qt::PlainText);
        EXPECT_EQ(cartao.textoDoSilencio(),
                  mcp_eventos_painel::textoSilenciadoAte(*conta.prefs.silenciadoAte, agora()));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            cartao.carregar();
            ASSERT_TRUE(apoio::girarAte([&] { return cartao.carregado(); }));
            apoio::girarAte([] { return false; }, 30);
            guardarFoto(&cartao, escuro ? u"eventos_cartao_silenciado_escuro"_s
                                        : u"eventos_cartao_silenciado_claro"_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);

        // Two quick reloads: only the second counts, even when the first ends last.
        conta.segurar = std::make_shared<SinalDeFim>();
        const auto primeiro = conta.segurar;
        cartao.carregar();
        conta.prefs.silenciadoAte.reset();
        conta.segurar.reset();
        cartao.carregar();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.icone() == u"sinoAtivo"_s; }));
        conta.assinaturas.clear(); // what the first would now read: off
        primeiro->completar();
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.icone(), u"sinoAtivo"_s);
        conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};

        // A long status is at most two lines, cut with an ellipsis.
        for (int i = 0; i < 12; ++i)
            conta.equipes[0]["membros"].push_back(Json{{"user_id", "p" + std::to_string(i)}});
        conta.prefs.destinatarios = {{u"u-ana"_s, true}};
        for (int i = 0; i < 12; ++i)
            conta.prefs.destinatarios.append({u"p"_s + QString::number(i), true});
        cartao.show();
        cartao.resize(190, 80);
        cartao.carregar();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.textoDoEstado().endsWith(u" +11"_s); }));
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.textoDoEstado(), u"Ativo · 2 tipos · você + Ana <b>Souza</b>, p0 +11"_s);
        EXPECT_EQ(cartao.textoMostrado().count(u'\n'), 1) << cartao.textoMostrado().toStdString();
        EXPECT_TRUE(cartao.textoMostrado().endsWith(u"…"_s)) << cartao.textoMostrado().toStdString();
        cartao.resize(900, 80);
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.textoMostrado(), cartao.textoDoEstado());
        cartao.hide();

        // A failing load: the failure text in full, never the error itself.
        conta.falhar = u"Eventos MCP: dados inválidos."_s;
        cartao.carregar();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.falhou(); }));
        EXPECT_EQ(cartao.textoDoEstado(), u"Não consegui ler o estado agora."_s);
        EXPECT_EQ(cartao.icone(), u"nuvemSync"_s);
        conta.falhar.reset();
    }
    // A card taken away while its panel is open does not reload when the panel closes.
    {
        auto* levado = new CartaoEventosDoMcp(
            servidorDaLoja(), conta.servicos(),
            [](QWidget* cartao, const ServidorMcp&, const ServicosDeEventosMcp&) { delete cartao; });
        ASSERT_TRUE(apoio::girarAte([&] { return levado->carregado(); }));
        const int antes = conta.cargas;
        levado->abrir();
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(conta.cargas, antes);
    }
    // A card closed with its load under way takes nothing when the load ends.
    conta.segurar = std::make_shared<SinalDeFim>();
    const auto sinal = conta.segurar;
    { CartaoEventosDoMcp fechado(servidorDaLoja(), conta.servicos(), abrir); }
    sinal->completar();
    apoio::girarAte([] { return false; }, 30);
}

TEST_F(EventosNaTela, TheServersSheetShowsTheCardOnlyForAnEventsCapableServer) {
    ContaDeEventos conta;
    ServidorMcp outro;
    outro.nome = u"Arquivos"_s;
    outro.comando = u"x"_s;
    McpPage::Servicos s;
    s.servidores = [&] { return QList<ServidorMcp>{servidorDaLoja(), outro}; };
    bool comEventos = true;
    s.ferramentasDe = [&](const ServidorMcp& x) {
        return x.slug() == u"loja" && comEventos ? kFerramentasDeEventos : QStringList{u"ler"_s};
    };
    s.eventos = conta.servicos();
    s.abrirEventos = [](QWidget*, const ServidorMcp&, const ServicosDeEventosMcp&) {};
    QWidget janela;
    janela.resize(900, 760);
    auto* pagina = new McpPage(s, &janela);
    pagina->resize(900, 760);
    janela.show();
    EXPECT_TRUE(pagina->findChildren<CartaoEventosDoMcp*>().isEmpty()) << "the rows carry no card";
    // Opens the sheet of `x` and gives it, once shown.
    const auto ficha = [&](const ServidorMcp& x) {
        pagina->abrirFicha(x);
        FichaDoServidorMcp* f = nullptr;
        apoio::girarAte([&] {
            f = janela.findChild<FichaDoServidorMcp*>();
            return f && f->isVisible();
        });
        return f;
    };
    FichaDoServidorMcp* f = ficha(servidorDaLoja());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->findChildren<CartaoEventosDoMcp*>().size(), 1);
    ASSERT_TRUE(apoio::girarAte([&] { return f->findChild<CartaoEventosDoMcp*>()->carregado(); }));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        FichaDoServidorMcp::Conteudo c;
        c.servidor = servidorDaLoja();
        c.cartaoDeEventos = [&]() -> QWidget* {
            return new CartaoEventosDoMcp(c.servidor, *s.eventos, s.abrirEventos);
        };
        FichaDoServidorMcp foto(c, nullptr, &janela);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return foto.findChild<CartaoEventosDoMcp*>()->carregado(); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"pagina_mcp_eventos_escuro"_s : u"pagina_mcp_eventos_claro"_s);
        EXPECT_TRUE(apoio::cortados(&foto).isEmpty()) << apoio::cortados(&foto).join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    f->reject();
    apoio::girarAte([&] { return !janela.findChild<FichaDoServidorMcp*>(); });
    // Without the event tools, no card.
    f = ficha(outro);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->findChildren<CartaoEventosDoMcp*>().isEmpty());
    f->reject();
    apoio::girarAte([&] { return !janela.findChild<FichaDoServidorMcp*>(); });
    comEventos = false;
    f = ficha(servidorDaLoja());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->findChildren<CartaoEventosDoMcp*>().isEmpty());
    f->reject();
    delete pagina;
}

TEST_F(EventosNaTela, ThePanelSwitchesSavesAndMutes) {
    ContaDeEventos conta;
    conta.prefs.tiposDesligados = {u"sumiu"_s};
    conta.prefs.destinatarios = {{u"fora-da-equipe"_s, true}};
    PainelEventosMcp painel(servidorDaLoja(), conta.servicos());
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.dados(); }));
    // Outside names are plain text: the check box shows them as written.
    auto* pedido = painel.findChild<Interruptor*>(u"tipo-pedido"_s);
    ASSERT_NE(pedido, nullptr);
    EXPECT_TRUE(pedido->isChecked());
    EXPECT_EQ(painel.findChild<QLabel*>(u"tipo-pedido-rotulo"_s)->text(), u"Pedido <i>novo</i> & pago"_s);
    EXPECT_FALSE(painel.findChild<Interruptor*>(u"pessoa-u-ana"_s)->isChecked());
    EXPECT_EQ(painel.findChild<QLabel*>(u"pessoa-u-ana-rotulo"_s)->text(), u"Ana <b>Souza</b>"_s);
    EXPECT_EQ(painel.findChild<QLabel*>(u"pessoa-u-bia-rotulo"_s)->text(), u"u-bia"_s);
    EXPECT_EQ(painel.findChild<Interruptor*>(u"pessoa-eu"_s), nullptr);
    for (QLabel* l : painel.findChildren<QLabel*>())
        if (l->text().contains(u"<b>"_s))
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();

    // On: every type of the server is subscribed.
    painel.findChild<Interruptor*>(u"ligado"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return !painel.ocupado() && painel.dados() && painel.dados()->ligado(); }));
    EXPECT_EQ(conta.chamadas.last(), u"ligar loja pedido,estoque"_s);

    // One type off, quiet hours, one more person: saved as chosen, what the screen does not
    // show kept as it was.
    painel.findChild<Interruptor*>(u"tipo-estoque"_s)->setChecked(false);
    painel.findChild<Interruptor*>(u"descanso"_s)->setChecked(true);
    painel.findChild<QTimeEdit*>(u"descanso-inicio"_s)->setTime(QTime(21, 30));
    painel.findChild<QTimeEdit*>(u"descanso-fim"_s)->setTime(QTime(6, 0));
    painel.findChild<Interruptor*>(u"pessoa-u-bia"_s)->setChecked(true);
    painel.findChild<QPushButton*>(u"salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && !painel.ocupado(); }));
    EXPECT_EQ(conta.salvas->tiposDesligados, (QStringList{u"estoque"_s, u"sumiu"_s}));
    EXPECT_EQ(conta.salvas->descansoInicio, 21 * 60 + 30);
    EXPECT_EQ(conta.salvas->descansoFim, 6 * 60);
    const QList<std::pair<QString, bool>> destinatarios = {
        {u"u-ana"_s, false}, {u"u-bia"_s, true}, {u"fora-da-equipe"_s, true}};
    EXPECT_EQ(conta.salvas->destinatarios, destinatarios);
    EXPECT_FALSE(conta.salvas->silenciadoAte);

    // Mute for an hour from the clock's now; then lift it.
    conta.salvas.reset();
    painel.silenciarPor(60);
    ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && !painel.ocupado(); }));
    EXPECT_EQ(conta.salvas->silenciadoAte, agora().addSecs(3600));
    ASSERT_TRUE(apoio::girarAte([&] { return painel.findChild<QLabel*>(u"silenciado-ate"_s) != nullptr; }));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PainelEventosMcp foto(servidorDaLoja(), conta.servicos());
        foto.resize(560, 760);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return !foto.ocupado() && foto.dados(); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"eventos_painel_escuro"_s : u"eventos_painel_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    conta.salvas.reset();
    painel.findChild<QPushButton*>(u"reativar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && !painel.ocupado(); }));
    EXPECT_FALSE(conta.salvas->silenciadoAte);

    // Off: each active subscription is cancelled.
    painel.findChild<Interruptor*>(u"ligado"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return !painel.ocupado() && painel.dados() && !painel.dados()->ligado(); }));
    EXPECT_EQ(conta.chamadas.last(), u"desligar loja a1"_s);

    // A failure is shown in the panel.
    conta.falhar = u"Entre na sua conta Lumora."_s;
    painel.carregar();
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado(); }));
    EXPECT_EQ(painel.textoDoEstado(), u"Não consegui ler o estado agora.\nEntre na sua conta Lumora."_s);
}

// Switching on with every type off turns them all on before subscribing; when the
// subscription is refused, the types go back to how they were.
TEST_F(EventosNaTela, SwitchingOnWithEveryTypeOffTurnsThemOnAndARefusalGivesThemBack) {
    struct Caso {
        const char* nome;
        bool recusar;
        QStringList chamadas;
        QStringList desligadosNoFim;
    };
    const QList<Caso> casos = {
        {"accepted", false, {u"salvar loja"_s, u"ligar loja pedido,estoque"_s}, {}},
        {"refused",
         true,
         {u"salvar loja"_s, u"ligar loja pedido,estoque"_s, u"salvar loja"_s},
         {u"pedido"_s, u"estoque"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ContaDeEventos conta;
        conta.prefs.tiposDesligados = {u"pedido"_s, u"estoque"_s};
        if (c.recusar) conta.falharAoLigar = u"Não foi possível ativar as notificações do MCP."_s;
        PainelEventosMcp painel(servidorDaLoja(), conta.servicos());
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.dados(); }));
        EXPECT_FALSE(painel.findChild<Interruptor*>(u"tipo-pedido"_s)->isChecked());
        painel.findChild<Interruptor*>(u"ligado"_s)->click();
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.dados(); }));
        EXPECT_EQ(conta.chamadas, c.chamadas);
        EXPECT_EQ(conta.prefs.tiposDesligados, c.desligadosNoFim);
        EXPECT_EQ(painel.dados()->ligado(), !c.recusar);
        EXPECT_EQ(painel.findChild<Interruptor*>(u"tipo-pedido"_s)->isChecked(), !c.recusar);
        if (c.recusar)
            EXPECT_TRUE(painel.textoDoEstado().contains(u"Não foi possível ativar as notificações do MCP."_s))
                << painel.textoDoEstado().toStdString();
    }
}

TEST_F(EventosNaTela, TheReportsScreenCreatesEditsPausesAndRemoves) {
    ContaDeEventos conta;
    PainelEventosMcp painel(servidorDaLoja(), conta.servicos());
    painel.resize(560, 640);
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado(); }));
    // Only this server's reports.
    ASSERT_EQ(painel.relatorios().size(), 1);
    EXPECT_NE(painel.findChild<QWidget*>(u"relatorio-r1"_s), nullptr);
    EXPECT_EQ(painel.findChild<QWidget*>(u"relatorio-r2"_s), nullptr);

    // A new report: the schedule in words, checked as typed; the device's zone by default.
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->campoFuso->text(), u"Etc/GMT+3"_s);
        auto* salvar = f->findChild<QPushButton*>(u"salvar"_s);
        EXPECT_FALSE(salvar->isEnabled());
        f->campoNome->setText(u"  Estoque  "_s);
        f->campoPedido->setPlainText(u"o que está acabando"_s);
        f->campoAgenda->setText(u"todo dia 9h5"_s);
        EXPECT_FALSE(salvar->isEnabled());
        EXPECT_EQ(f->findChild<QLabel*>(u"leitura"_s)->text(),
                  u"Não entendi o horário. Escreva, por exemplo, «todo dia às 9h»."_s);
        f->campoAgenda->setText(u"toda segunda-feira às 8h30"_s);
        EXPECT_EQ(f->findChild<QLabel*>(u"leitura"_s)->text(), u"Toda segunda às 08:30"_s);
        EXPECT_TRUE(salvar->isEnabled());
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            guardarFoto(f, escuro ? u"relatorio_formulario_escuro"_s : u"relatorio_formulario_claro"_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        salvar->click();
    });
    painel.findChild<QPushButton*>(u"novo-relatorio"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.relatorios().size() == 2; }));
    EXPECT_EQ(
        conta.chamadas.last(),
        u"criar Estoque | o que está acabando | Toda segunda às 08:30 | Etc/GMT+3 | https://loja.exemplo/mcp | loja"_s);

    // Editing starts from the report as it is; cancelling sends nothing.
    const int chamadas = int(conta.chamadas.size());
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->campoNome->text(), u"Vendas"_s);
        EXPECT_EQ(f->campoAgenda->text(), u"Todo dia às 09:00"_s);
        EXPECT_EQ(f->campoFuso->text(), u"America/Sao_Paulo"_s);
        f->findChild<QPushButton*>(u"cancelar"_s)->click();
    });
    painel.findChild<QWidget*>(u"relatorio-r1"_s)->findChild<QPushButton*>(u"editar"_s)->click();
    EXPECT_EQ(conta.chamadas.size(), chamadas);
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        f->campoAgenda->setText(u"dia 5 de cada mês às 10h"_s);
        f->findChild<QPushButton*>(u"salvar"_s)->click();
    });
    painel.findChild<QWidget*>(u"relatorio-r1"_s)->findChild<QPushButton*>(u"editar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && conta.chamadas.size() == chamadas + 1; }));
    EXPECT_EQ(conta.chamadas.last(),
              u"editar r1 Vendas | o resumo de Vendas | Dia 5 de cada mês às 10:00 | America/Sao_Paulo"_s);

    painel.findChild<QWidget*>(u"relatorio-r1"_s)->findChild<QPushButton*>(u"pausar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] {
        QWidget* r = painel.findChild<QWidget*>(u"relatorio-r1"_s);
        return !painel.ocupado() && r && r->findChild<QLabel*>(u"pausado"_s);
    }));
    EXPECT_EQ(conta.chamadas.last(), u"pausar r1"_s);
    EXPECT_EQ(painel.findChild<QWidget*>(u"relatorio-r1"_s)->findChild<QPushButton*>(u"pausar"_s)->text(),
              u"Retomar"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PainelEventosMcp foto(servidorDaLoja(), conta.servicos());
        foto.resize(560, 640);
        foto.findChild<QTabWidget*>(u"abas"_s)->setCurrentIndex(1);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return !foto.ocupado(); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"relatorios_escuro"_s : u"relatorios_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // Removing asks first: a no keeps the report, a yes removes it.
    naProximaJanela([](QWidget* w) {
        auto* d = qobject_cast<QDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), u"confirmar-remocao"_s);
        d->reject();
    });
    painel.findChild<QWidget*>(u"relatorio-r9"_s)->findChild<QPushButton*>(u"remover"_s)->click();
    apoio::girarAte([] { return false; }, 30);
    EXPECT_FALSE(conta.chamadas.last().startsWith(u"remover"_s));
    naProximaJanela([](QWidget* w) {
        auto* d = qobject_cast<QDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    painel.findChild<QWidget*>(u"relatorio-r9"_s)->findChild<QPushButton*>(u"remover"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado() && painel.relatorios().size() == 1; }));
    EXPECT_EQ(conta.chamadas.last(), u"remover r9"_s);

    conta.falhar = u"Não consegui falar com o servidor. Tente de novo."_s;
    painel.carregarRelatorios();
    ASSERT_TRUE(apoio::girarAte([&] { return !painel.ocupado(); }));
    EXPECT_EQ(painel.textoDosRelatorios(),
              u"Não consegui carregar os relatórios.\nNão consegui falar com o servidor. Tente de novo."_s);
}
