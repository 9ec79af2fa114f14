#include "core/app_state/servicos.h"
#include "ui/mcp/ficha_do_servidor_mcp.h"
#include "ui/mcp/mcp_eventos_painel.h"
#include "ui/mcp/mcp_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp_eventos_api.h"
#include "core/permissoes/permissoes.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The tools that make a server count as able to send events. A server that lists just two of them
// shows no panel at all, as a case below checks.
const QStringList kFerramentasDeEventos{u"notificacoes_assinar"_s, u"notificacoes_cancelar"_s,
                                        u"eventos_listar"_s, u"eventos_tipos"_s};

// Writes the picture twice, through the shared capture helper and as a PNG under /tmp/shots/m89.
// The results of the folder and file calls are not read, so a failed write there does not fail the
// case.
void guardarFoto(QWidget* w, const QString& nome) {
    apoio::salvarCaptura(w, nome);
    QDir().mkpath(u"/tmp/shots/m89"_s);
    w->grab().save(u"/tmp/shots/m89/"_s + nome + u".png"_s);
}

// The name holds tags and an ampersand, so a label that renders markup would show it differently.
// The slug is set by hand, which is why the recorded calls read "loja".
ServidorMcp servidorDaLoja() {
    ServidorMcp s;
    s.nome = u"Loja <b>&</b> Cia"_s;
    s.slugGravado = u"loja"_s;
    s.url = u"https://loja.exemplo/mcp"_s;
    return s;
}

// A daily report at 09:00 in the São Paulo zone. The request text follows from the name, so
// "Vendas" asks for "o resumo de Vendas", and the slug decides which server's section lists it.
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
    // The first name carries markup and an ampersand; the second type has no description, so its
    // chip must use the name as its tooltip.
    QList<TipoDeEventoMcp> tipos = {
        {u"pedido"_s, u"Pedido <i>novo</i> & pago"_s, u"Quando chega um pedido."_s, u"info"_s},
        {u"estoque"_s, u"Estoque baixo"_s, u""_s, u"aviso"_s}};
    QList<AssinaturaDeEventos> assinaturas;
    PreferenciasDeEventos prefs;
    // "eu" is the account itself and must not be offered as a person. u-bia has an empty name, so
    // the screens show her id instead.
    QList<Json> equipes = {
        Json{{"membros", Json::array({Json{{"user_id", "eu"}, {"nome", "Eu"}},
                                      Json{{"user_id", "u-ana"}, {"nome", "Ana <b>Souza</b>"}},
                                      Json{{"user_id", "u-bia"}, {"nome", ""}}})}}};
    // One report for the server used here and one for another slug: a bound section lists only r1,
    // an unbound one lists both.
    QList<RelatorioProgramado> relatorios = {relatorio(u"r1"_s, u"Vendas"_s),
                                             relatorio(u"r2"_s, u"Outro"_s, u"x"_s)};
    // One line for each change asked, in order, such as "ligar loja pedido,estoque". Reads are not
    // written here, so an unchanged list shows that no change was sent.
    QStringList chamadas;
    // Stays in force until a case resets it. The types and the report list look at it;
    // subscriptions and preferences do not.
    std::optional<QString> falhar;        // the next call of the loads throws this text
    std::optional<QString> falharAoLigar; // the subscription is refused with this text
    std::shared_ptr<SinalDeFim> segurar;  // holds the subscriptions' answer until completed
    // Set only when a save got past both the hold and the refusal. Cases reset it before an action
    // and wait for it to hold a value again.
    std::optional<PreferenciasDeEventos> salvas;
    std::optional<QString> falharAoSalvar;         // the preferences are refused with this text
    std::shared_ptr<SinalDeFim> segurarSalvar;     // holds the preferences' answer until completed
    std::shared_ptr<SinalDeFim> segurarRelatorios; // holds the report list until completed
    // Counts the requests for types, one for each load of a card or panel, failed ones included.
    int cargas = 0;
    int listagensDeRelatorios = 0;
    QString contaAtual = u"eu"_s; // the signed-in account the guard captures and checks
    // Holds the latest callback registered; an earlier one is replaced.
    std::function<void()> aoMudarConta;
    // An empty entry means that the picker was cancelled, and so does an exhausted list.
    QList<std::optional<QTime>> horas; // the time pickers' answers, in order
    QStringList perguntasDeHora;

    // The lambdas keep a pointer to this struct, so it must outlive each screen that uses them.
    // They read its fields when they run, which lets a case change the account between two calls
    // on the same screen.
    ServicosDeEventosMcp servicos() {
        ServicosDeEventosMcp s;
        s.tipos = [this](ServidorMcp) -> QCoro::Task<QList<TipoDeEventoMcp>> {
            // Counted before the failure check, so a load that fails is still seen.
            ++cargas;
            if (falhar) throw ErroDeEstado(*falhar);
            QList<TipoDeEventoMcp> copia = tipos; // QCoro moves what it returns
            co_return copia;
        };
        s.assinaturas = [this]() -> QCoro::Task<QList<AssinaturaDeEventos>> {
            if (segurar) {
                // The coroutine keeps its own reference: a case may reset or replace the field
                // while this waits, and the signal has to survive until it is completed.
                const auto sinal = segurar;
                co_await sinal->aguardar();
            }
            // Copied after the wait, so a held load returns what the account has when it is
            // released, not what it had when it started. The cases about stale loads rely on this.
            QList<AssinaturaDeEventos> copia = assinaturas;
            co_return copia;
        };
        s.preferencias = [this](QString) -> QCoro::Task<PreferenciasDeEventos> {
            PreferenciasDeEventos copia = prefs;
            co_return copia;
        };
        s.salvarPreferencias = [this](QString slug, PreferenciasDeEventos p) -> QCoro::Task<> {
            // Recorded before the hold, so a case can see the call while the save is still
            // pending.
            chamadas << u"salvar "_s + slug;
            if (segurarSalvar) {
                const auto sinal = segurarSalvar;
                co_await sinal->aguardar();
            }
            // Checked after the hold and before anything is stored, so a refused save leaves prefs
            // and salvas as they were.
            if (falharAoSalvar) throw ErroDeEstado(*falharAoSalvar);
            salvas = p;
            prefs = p;
            co_return;
        };
        s.ligar = [this](ServidorMcp x, QStringList ids) -> QCoro::Task<AssinaturaDeEventos> {
            chamadas << u"ligar "_s + x.slug() + u" "_s + ids.join(u","_s);
            // Subscribing to nothing is refused, so the panel has to turn types on before it calls
            // this.
            if (ids.isEmpty()) throw ErroDeEstado(u"Não foi possível ativar as notificações do MCP."_s);
            if (falharAoLigar) throw ErroDeEstado(*falharAoLigar);
            // The id is fixed, which lets a later cancel be compared with "desligar loja a1".
            AssinaturaDeEventos a{u"a1"_s, x.slug(), u"ativa"_s, ids};
            assinaturas << a;
            co_return a;
        };
        s.desligar = [this](ServidorMcp x, AssinaturaDeEventos a) -> QCoro::Task<> {
            chamadas << u"desligar "_s + x.slug() + u" "_s + a.id;
            // Clears the whole list whatever id was given; the cases that switch off hold a single
            // subscription.
            assinaturas.clear();
            co_return;
        };
        s.equipes = [this]() -> QCoro::Task<QList<Json>> {
            QList<Json> copia = equipes;
            co_return copia;
        };
        // Matches the "eu" member in equipes, so the load can leave the account out of the people.
        s.idDaConta = [] { return u"eu"_s; };
        s.listarRelatorios = [this]() -> QCoro::Task<QList<RelatorioProgramado>> {
            // Counted before the hold and the failure, like cargas.
            ++listagensDeRelatorios;
            if (segurarRelatorios) {
                const auto sinal = segurarRelatorios;
                co_await sinal->aguardar();
            }
            if (falhar) throw ErroDeEstado(*falhar);
            QList<RelatorioProgramado> copia = relatorios;
            co_return copia;
        };
        // Records the arguments with the schedule put into words, then stores the report under the
        // fixed id r9. The slug passed in goes into the record only; the stored report keeps the
        // default "loja".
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
        // Only records the call. The stored report does not change, so a case must check an edit
        // through chamadas and not through the row.
        s.editarRelatorio = [this](QString id, AgendaDeRelatorio a, QString fuso, QString nome,
                                   QString pedido) -> QCoro::Task<> {
            chamadas << u"editar "_s + id + u" "_s + nome + u" | "_s + pedido + u" | "_s +
                            a.descrever(u"pt"_s) + u" | "_s + fuso;
            co_return;
        };
        s.pausarRelatorio = [this](QString id) -> QCoro::Task<> {
            chamadas << u"pausar "_s + id;
            // The flag is stored, so the list read after the change shows the report as paused.
            // Resuming, below, only records the call.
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
            // An id that is not in the list removes nothing.
            relatorios.removeIf([&](const RelatorioProgramado& r) { return r.id == id; });
            co_return;
        };
        // Different from the zone of the ready-made reports, so a case can tell the device's
        // default from a zone that was kept.
        s.fuso = [] { return u"Etc/GMT+3"_s; };
        // A capture remembers the account of its moment, and the check below compares it with the
        // present one. Changing contaAtual therefore makes each capture taken for the former
        // account out of date.
        s.capturar = [this] { return ContextoDaContaApi::Captura{{}, contaAtual, {}, 0}; };
        s.atual = [this](const ContextoDaContaApi::Captura& c) { return c.idDaConta == contaAtual; };
        s.aoMudarConta = [this](std::function<void()> f) {
            // The connection returned is empty, since there is no signal behind it; a case
            // announces a switch by calling the stored function itself.
            aoMudarConta = std::move(f);
            return QMetaObject::Connection();
        };
        s.escolherHora = [this](QWidget*, const QString& titulo, QTime inicial) -> std::optional<QTime> {
            // Records the title with the time the picker starts from, then hands out the next
            // prepared answer.
            perguntasDeHora << titulo + u" "_s + inicial.toString(u"HH:mm"_s);
            return horas.isEmpty() ? std::nullopt : horas.takeFirst();
        };
        return s;
    }
};

// Runs `f` on the modal dialog that opens next.
void naProximaJanela(std::function<void(QWidget*)> f) {
    // Call this before the action that opens the dialog. The opening call blocks in the dialog's
    // own event loop, and the zero timer fires inside that loop, where the dialog is already the
    // active modal window.
    QTimer::singleShot(0, [f] {
        QWidget* w = QApplication::activeModalWidget();
        // A failed ASSERT leaves only this lambda, so `f` is not run on a null window.
        ASSERT_NE(w, nullptr);
        f(w);
    });
}

// True as well when nothing has been loaded, so cases pair it with a condition on the data they
// expect.
bool pronto(const PainelEventosDoMcp& p) {
    return !p.carregando() && !p.salvando();
}

// The section's counterpart of pronto(): no load under way and no change running.
bool secaoPronta(const SecaoRelatoriosProgramados& s) {
    return !s.carregando() && !s.ocupado();
}

// EXPECT is used because ASSERT cannot be used in a function that returns a value. A missing child
// is reported by its name and null is still returned, so a caller that has to go on checks the
// pointer itself.
template <typename T = QWidget> T* achar(QWidget* w, const QString& nome) {
    T* r = w->findChild<T*>(nome);
    EXPECT_NE(r, nullptr) << nome.toStdString();
    return r;
}

// Gives each case a fixed clock and the light theme, and takes both back afterwards, since they
// are shared by the whole program.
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
    // Reads the manual clock, so repeated calls give the same moment until a case advances it.
    static QDateTime agora() { return relogio::agora(); }
};

} // namespace

TEST_F(EventosNaTela, TheSummaryAndTheMuteLine) {
    DadosEventosMcp d;
    d.tipos = {
        {u"a"_s, u"A"_s, {}, u"info"_s}, {u"b"_s, u"B"_s, {}, u"info"_s}, {u"c"_s, u"C"_s, {}, u"info"_s}};
    // The order here is the order in which names appear in the summary, whatever the order of the
    // marks.
    d.pessoas = {{u"1"_s, u"Ana"_s}, {u"2"_s, u"Bia"_s}, {u"3"_s, u"Caio"_s}, {u"4"_s, u"Duda"_s}};
    struct Caso {
        const char* nome;
        QString estado;
        QStringList desligados;
        QList<std::pair<QString, bool>> destinatarios;
        QString resumo;
    };
    // The type count is the three known ones less those switched off, so with a and b off it reads
    // "1 tipo". At most two names are written and the rest become a number: marks for 4, x, 1 and
    // 3 give Ana and Caio, then +1 for Duda, while the unknown x is not counted. Marks for 2 and
    // then 1 still read "Ana, Bia".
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
        // The subscription always exists; only its state differs, so the first case shows that an
        // invalid one reads as off even with a person marked.
        d.assinaturas = {{u"s"_s, u"loja"_s, c.estado, {u"a"_s}}};
        PreferenciasDeEventos p;
        p.tiposDesligados = c.desligados;
        p.destinatarios = c.destinatarios;
        d.preferencias = p;
        EXPECT_EQ(mcp_eventos_painel::resumoEventosMcp(d), c.resumo) << c.nome;
    }

    // The machine's zone decides what day it is at the fixed moment, so the expected dates are
    // built from the local date instead of being written out.
    const QDateTime local = agora().toLocalTime();
    const QDateTime hoje(local.date(), QTime(23, 45), local.timeZone());
    const QDateTime amanha(local.date().addDays(1), QTime(8, 5), local.timeZone());
    // The end is passed in UTC while the text must read 23:45, so the function has to convert to
    // local time before it compares days and formats.
    EXPECT_EQ(mcp_eventos_painel::textoSilenciadoAte(hoje.toUTC(), agora()), u"Silenciado até 23:45"_s);
    // An end on another local day gets its date in front of the hour.
    EXPECT_EQ(mcp_eventos_painel::textoSilenciadoAte(amanha.toUTC(), agora()),
              u"Silenciado até "_s + amanha.toString(u"dd/MM"_s) + u" 08:05"_s);
    PreferenciasDeEventos p;
    EXPECT_FALSE(mcp_eventos_painel::silenciadoAgora(p, agora()));
    p.silenciadoAte = agora();
    // The end itself is outside the mute: an end equal to now is over, and one a second later
    // still holds.
    EXPECT_FALSE(mcp_eventos_painel::silenciadoAgora(p, agora()));
    p.silenciadoAte = agora().addSecs(1);
    EXPECT_TRUE(mcp_eventos_painel::silenciadoAgora(p, agora()));
}

// Loads through the function that the card and the panel share, without any widget, and looks at
// what it filters and merges.
TEST_F(EventosNaTela, TheLoadKeepsThisServersSubscriptionsAndTeamMatesOtherThanYou) {
    ContaDeEventos conta;
    // The account lists subscriptions of all its servers; the load has to drop a2, which belongs
    // to another slug.
    conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}},
                         {u"a2"_s, u"outra"_s, u"ativa"_s, {u"x"_s}}};
    // Ana again under a new name, a member with an empty id, one with no id, and a team without
    // members. The last three must be passed over without failing the load.
    conta.equipes << Json{{"membros", Json::array({Json{{"user_id", "u-ana"}, {"nome", "Ana de novo"}},
                                                   Json{{"user_id", ""}}, Json{{"nome", "sem id"}}})}}
                  << Json{{"sem_membros", true}};
    ServicosDeEventosMcp s = conta.servicos();
    // The capture is taken before the load starts and handed in, so the load can check after its
    // steps that the account is still the same.
    const DadosEventosMcp d =
        apoio::aguardar(mcp_eventos_painel::carregarEventosDoMcp(s, servidorDaLoja(), s.capturar()));
    ASSERT_EQ(d.assinaturas.size(), 1);
    EXPECT_EQ(d.assinaturas[0].id, u"a1"_s);
    EXPECT_EQ(d.tipos.size(), 2);
    // Ana is in both teams: her place is her first one's, her name the last team's.
    const QList<std::pair<QString, QString>> pessoas = {{u"u-ana"_s, u"Ana de novo"_s},
                                                        {u"u-bia"_s, u"u-bia"_s}};
    EXPECT_EQ(d.pessoas, pessoas);

    // The account changes between two steps: the load fails.
    bool mudou = false;
    // Replaces the account check with a flag that turns when the subscriptions are asked for, so
    // the account is current at the start and gone by the end of that step.
    s.atual = [&mudou](const ContextoDaContaApi::Captura&) { return !mudou; };
    s.assinaturas = [&mudou]() -> QCoro::Task<QList<AssinaturaDeEventos>> {
        mudou = true;
        co_return QList<AssinaturaDeEventos>{};
    };
    // The load has to throw, not return the part it had already read.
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
    // Puts the earlier account back. Two of these alive at once must therefore end in the reverse
    // order of their creation.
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
    // The people are registered on the server first, so that the teams created below can refer to
    // them by id.
    for (const auto& [id, nome] : {std::pair{u"u-ana"_s, u"Ana Souza"_s},
                                   {u"u-bia"_s, u"Bia <b>Lima</b>"_s},
                                   {u"u-caio"_s, u"Caio"_s}})
        servidor.adicionarTitular({id, id + u"@lumora.test"_s, nome, u"chave-"_s + id, QString()});
    const QString suporte = servidor.equipes.criar(
        Json{{"nome", "Suporte"}}, {{u"conta-principal"_s, u"dono"_s}, {u"u-ana"_s, u"membro"_s}});
    // Ana is in this team as well as in "Suporte", so the load has to merge her into one person.
    const QString vendas = servidor.equipes.criar(
        Json{{"nome", "Vendas"}},
        {{u"u-bia"_s, u"dono"_s}, {u"conta-principal"_s, u"membro"_s}, {u"u-ana"_s, u"membro"_s}});
    // A team the account is not in is never asked about.
    const QString alheia = servidor.equipes.criar(Json{{"nome", "Alheia"}}, {{u"u-caio"_s, u"dono"_s}});
    // Declared after the server, so it is destroyed first and the program does not keep an account
    // that points at a stopped server.
    ContaNaSimulada conta(servidor.base());
    // A team client kept from before belongs to an earlier account.
    EquipeApi::esquecer();
    EquipeEstado equipes{[]() -> Store& { return servicos::store(); }};
    apoio::aguardar(equipes.carregar());
    // Two of the three teams: the list holds those the account belongs to.
    ASSERT_EQ(equipes.equipes().size(), 2);

    ContaDeEventos eventos;
    ServicosDeEventosMcp s = ServicosDeEventosMcp::doSistema(nullptr, &equipes);
    const ServicosDeEventosMcp falsos = eventos.servicos();
    // Types, subscriptions, preferences and reports come from the in-memory account. The people
    // and the account check stay with the program's own services, which are what this case is
    // about.
    s.tipos = falsos.tipos;
    s.assinaturas = falsos.assinaturas;
    s.preferencias = falsos.preferencias;
    s.salvarPreferencias = falsos.salvarPreferencias;
    s.listarRelatorios = falsos.listarRelatorios;
    const auto carregar = [&] {
        return apoio::aguardar(mcp_eventos_painel::carregarEventosDoMcp(s, servidorDaLoja(), s.capturar()));
    };
    // Counts the requests the server received for the members of one team.
    const auto pedidosA = [&](const QString& equipe) {
        return servidor.pedidos("GET", u"/v1/zu/equipe/"_s + equipe);
    };
    const DadosEventosMcp d = carregar();
    // Ana appears once although two teams hold her, and the account's own id is absent.
    const QList<std::pair<QString, QString>> pessoas = {{u"u-ana"_s, u"Ana Souza"_s},
                                                        {u"u-bia"_s, u"Bia <b>Lima</b>"_s}};
    EXPECT_EQ(d.pessoas, pessoas);
    // Each team of the account is asked exactly once in a load, and the foreign one not at all.
    EXPECT_EQ(pedidosA(suporte), 1);
    EXPECT_EQ(pedidosA(vendas), 1);
    EXPECT_EQ(pedidosA(alheia), 0);

    // The panel offers them, by name, as plain text.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PainelEventosDoMcp painel(servidorDaLoja(), s);
        painel.resize(560, 760);
        painel.show();
        // Being idle is not enough; the wait also requires the people to be there.
        ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().pessoas.isEmpty(); }));
        ASSERT_NE(painel.findChild<Interruptor*>(u"mcp-eventos-destinatario-u-bia"_s), nullptr);
        const auto* bia = painel.findChild<QLabel*>(u"mcp-eventos-destinatario-u-bia-rotulo"_s);
        EXPECT_EQ(bia->text(), u"Bia <b>Lima</b>"_s);
        EXPECT_EQ(bia->textFormat(), Qt::PlainText);
        // The account itself gets no switch.
        EXPECT_EQ(painel.findChild<Interruptor*>(u"mcp-eventos-destinatario-conta-principal"_s), nullptr);
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&painel, escuro ? u"eventos_painel_equipes_escuro"_s : u"eventos_painel_equipes_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // A team the server cannot answer for fails the load.
    servidor.falhar("GET", u"/v1/zu/equipe/"_s + vendas, {500});
    // One team's error fails the whole load, so the panel is not offered a list with people
    // silently left out.
    EXPECT_ANY_THROW(carregar());
    // Without teams nobody is asked and nobody is offered.
    equipes.limpar();
    // The requests made so far are the baseline; after clearing the team state the count must not
    // grow.
    const int antes = pedidosA(suporte);
    EXPECT_TRUE(carregar().pessoas.isEmpty());
    EXPECT_EQ(pedidosA(suporte), antes);
    // With no team state at all the service gives an empty list.
    EXPECT_TRUE(apoio::aguardar(ServicosDeEventosMcp::doSistema(nullptr, nullptr).equipes()).isEmpty());
}

// The panel through the program's own account client: every change it saves reaches the
// account server as the request the server keeps (the MCP server's side, its tools, stood in).
TEST_F(EventosNaTela, ThePanelSavesThroughTheAccountServer) {
    apoio::ContaSimulada servidor;
    ContaNaSimulada conta(servidor.base());
    // A team client kept from before belongs to an earlier account.
    EquipeApi::esquecer();
    EquipeEstado equipes{[]() -> Store& { return servicos::store(); }};
    // Points into the server's own record of the account, so later reads through it show what the
    // server holds at that moment.
    apoio::DadosDaConta* dados = servidor.dadosDe(u"conta-principal"_s);
    ASSERT_NE(dados, nullptr);
    const auto agenda = AgendaDeRelatorio{u"diaria"_s, {}, std::nullopt, 9, 0}.toJson();
    // The second report belongs to another slug and must not reach this panel's section.
    for (const auto& [id, slug] : {std::pair{u"rel-a"_s, u"loja"_s}, {u"rel-b"_s, u"outra"_s}})
        dados->relatoriosMcp << Json{{"id", json::js(id)}, {"conexao_slug", json::js(slug)},
                                     {"nome", "Vendas"},   {"pedido", "o resumo"},
                                     {"agenda", agenda},   {"fuso", "UTC"},
                                     {"estado", "ativa"}};
    ContaDeEventos eventos;
    ServicosDeEventosMcp s = ServicosDeEventosMcp::doSistema(nullptr, &equipes);
    const ServicosDeEventosMcp falsos = eventos.servicos();
    // The types would come from the MCP server's tools, so they are taken from the in-memory
    // account; preferences and reports go over HTTP.
    s.tipos = falsos.tipos;
    // Leaves out the MCP tool call and keeps the account request, so the subscription the server
    // stores can be checked.
    s.ligar = [](ServidorMcp x, QStringList tipos) -> QCoro::Task<AssinaturaDeEventos> {
        const Json r = co_await McpEventosApi::assinar(x.slug(), tipos, x.url);
        co_return AssinaturaDeEventos{json::qs(r["id"]), x.slug(), u"ativa"_s, tipos};
    };
    s.desligar = [](ServidorMcp, AssinaturaDeEventos a) -> QCoro::Task<> {
        co_await McpEventosApi::cancelar(a.id);
    };
    PainelEventosDoMcp painel(servidorDaLoja(), s);
    // The panel and its reports section load separately, so both have to be idle.
    ASSERT_TRUE(apoio::girarAte([&] {
        return pronto(painel) && !painel.dados().tipos.isEmpty() && secaoPronta(*painel.secaoDeRelatorios());
    }));
    EXPECT_FALSE(painel.erro());
    // Opening the panel reads the preferences once.
    EXPECT_EQ(servidor.pedidos("GET", u"/v1/zu/mcp-eventos/preferencias"_s), 1);
    ASSERT_EQ(painel.secaoDeRelatorios()->relatorios().size(), 1);
    EXPECT_EQ(painel.secaoDeRelatorios()->relatorios()[0].id, u"rel-a"_s);

    // Switching on subscribes to all the types the server offers, and the wait ends only when the
    // panel has the active subscription.
    achar<Interruptor>(&painel, u"mcp-eventos-ligado"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.dados().ligado(); }));
    ASSERT_EQ(dados->assinaturasMcp.size(), 1);
    EXPECT_EQ(json::qs(dados->assinaturasMcp[0]["conexao_slug"]), u"loja"_s);
    EXPECT_EQ(dados->assinaturasMcp[0]["tipos"], Json::array({"pedido", "estoque"}));

    achar<QPushButton>(&painel, u"mcp-eventos-tipo-estoque"_s)->click();
    // Waits on the server's record as well as on the panel, so the saved preferences are there to
    // be read.
    ASSERT_TRUE(
        apoio::girarAte([&] { return pronto(painel) && dados->preferenciasMcp.contains(u"loja"_s); }));
    const Json guardadas = dados->preferenciasMcp.value(u"loja"_s);
    EXPECT_EQ(guardadas["tipos_desligados"], Json::array({"estoque"}));
    EXPECT_EQ(json::qs(guardadas["conexao_slug"]), u"loja"_s);
    EXPECT_FALSE(achar<QPushButton>(&painel, u"mcp-eventos-tipo-estoque"_s)->isChecked()) << "read back";

    // A refused write is not shown as done: the chip reads what the server keeps.
    servidor.falhar("PUT", u"/v1/zu/mcp-eventos/preferencias"_s, {500});
    // The chip starts checked, since only "estoque" was switched off. The refused save must leave
    // the server's list alone and bring the chip back to checked.
    achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.erro().has_value(); }));
    EXPECT_EQ(*painel.erro(), u"Não foi possível salvar. Tente novamente."_s);
    EXPECT_EQ(dados->preferenciasMcp.value(u"loja"_s)["tipos_desligados"], Json::array({"estoque"}));
    EXPECT_TRUE(achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->isChecked());
    // The error stays until a reload succeeds, and the controls needed below wait for that.
    achar<QPushButton>(&painel, u"mcp-eventos-recarregar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.erro(); }));

    achar<Interruptor>(&painel, u"mcp-eventos-ligado"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().ligado(); }));
    // Switching off removes the one subscription with a single DELETE request.
    EXPECT_TRUE(dados->assinaturasMcp.isEmpty());
    EXPECT_EQ(servidor.pedidos("DELETE", u"/v1/zu/mcp-eventos/assinaturas"_s), 1);
}

// Follows one card through its states: loading, off, muted, on, too long for its width and failed.
// Two shorter parts then check a card that is destroyed while its panel is open or while its load
// is running.
TEST_F(EventosNaTela, TheCardShowsTheStateAndReloadsAfterThePanel) {
    ContaDeEventos conta;
    int aberturas = 0;
    // Replaces the panel and returns at once, so the card goes straight on to the reload that
    // follows a closed panel.
    auto abrir = [&](QWidget*, const ServidorMcp& s, const ServicosDeEventosMcp&) {
        EXPECT_EQ(s.slug(), u"loja"_s);
        ++aberturas;
    };
    {
        // The hold keeps the first load pending, which is the only way to read the loading text
        // reliably.
        conta.segurar = std::make_shared<SinalDeFim>();
        CartaoEventosDoMcp cartao(servidorDaLoja(), conta.servicos(), abrir);
        cartao.resize(520, 80);
        EXPECT_EQ(cartao.textoDoEstado(), u"Carregando…"_s);
        EXPECT_EQ(cartao.icone(), u"sinoRiscado"_s);
        conta.segurar->completar();
        // Reset so that the loads that follow do not wait. The first one already has its own
        // reference to the signal.
        conta.segurar.reset();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.carregado(); }));
        EXPECT_EQ(cartao.textoDoEstado(), u"Desligado"_s);
        EXPECT_EQ(cartao.icone(), u"sinoRiscado"_s);
        EXPECT_TRUE(cartao.textoDoSilencio().isEmpty());

        // On and muted until later today (or tomorrow): the paused bell and the mute line.
        conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};
        // One hour after the fixed now. Depending on the machine's zone that may be the next local
        // day, so the expected text is computed below and not written out.
        conta.prefs.silenciadoAte = agora().addSecs(3600);
        conta.prefs.destinatarios = {{u"u-ana"_s, true}};
        const int antes = conta.cargas;
        cartao.findChild<QPushButton*>(u"mcp-eventos-abrir"_s)->click();
        EXPECT_EQ(aberturas, 1);
        // Exactly one more load, and the icon shows that its result was applied.
        ASSERT_TRUE(
            apoio::girarAte([&] { return conta.cargas == antes + 1 && cartao.icone() == u"sinoPausado"_s; }));
        EXPECT_EQ(cartao.textoDoEstado(), u"Ativo · 2 tipos · você + Ana <b>Souza</b>"_s);
        EXPECT_EQ(cartao.findChild<QLabel*>(u"mcp-eventos-cartao-estado"_s)->textFormat(), Qt::PlainText);
        EXPECT_EQ(cartao.textoDoSilencio(),
                  mcp_eventos_painel::textoSilenciadoAte(*conta.prefs.silenciadoAte, agora()));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // Loads again so that the card is drawn with the theme just applied.
            cartao.carregar();
            ASSERT_TRUE(apoio::girarAte([&] { return cartao.carregado(); }));
            apoio::girarAte([] { return false; }, 30);
            guardarFoto(&cartao, escuro ? u"eventos_cartao_silenciado_escuro"_s
                                        : u"eventos_cartao_silenciado_claro"_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);

        // Two quick reloads: only the second counts, even when the first ends last.
        conta.segurar = std::make_shared<SinalDeFim>();
        // Kept apart because the field is reset before the second load; this reference is what
        // releases the first one later.
        const auto primeiro = conta.segurar;
        cartao.carregar();
        conta.prefs.silenciadoAte.reset();
        // Without the hold the second load ends at once, while the first still waits on its
        // signal.
        conta.segurar.reset();
        cartao.carregar();
        // The second load found the mute removed, so the plain active bell shows that its answer
        // was taken.
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.icone() == u"sinoAtivo"_s; }));
        conta.assinaturas.clear(); // what the first would now read: off
        primeiro->completar();
        // Gives the first load time to end; if it were applied, the card would now read as off.
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.icone(), u"sinoAtivo"_s);
        // Puts the subscription back for the parts that follow.
        conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};

        // A long status is at most two lines, cut with an ellipsis.
        for (int i = 0; i < 12; ++i)
            conta.equipes[0]["membros"].push_back(Json{{"user_id", "p" + std::to_string(i)}});
        // With the twelve added below, thirteen people are marked. Two are named, Ana and p0, so
        // the rest reads +11.
        conta.prefs.destinatarios = {{u"u-ana"_s, true}};
        for (int i = 0; i < 12; ++i)
            conta.prefs.destinatarios.append({u"p"_s + QString::number(i), true});
        cartao.show();
        // Narrow enough that the status cannot fit on two lines.
        cartao.resize(190, 80);
        cartao.carregar();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.textoDoEstado().endsWith(u" +11"_s); }));
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.textoDoEstado(), u"Ativo · 2 tipos · você + Ana <b>Souza</b>, p0 +11"_s);
        // One line break means two lines. textoDoEstado() keeps the full text, while
        // textoMostrado() is the text cut for the width.
        EXPECT_EQ(cartao.textoMostrado().count(u'\n'), 1) << cartao.textoMostrado().toStdString();
        EXPECT_TRUE(cartao.textoMostrado().endsWith(u"…"_s)) << cartao.textoMostrado().toStdString();
        // Widening the card must bring the whole text back without another load.
        cartao.resize(900, 80);
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(cartao.textoMostrado(), cartao.textoDoEstado());
        cartao.hide();

        // A failing load: the failure text in full, never the error itself.
        conta.falhar = u"Eventos MCP: dados inválidos."_s;
        cartao.carregar();
        ASSERT_TRUE(apoio::girarAte([&] { return cartao.falhou(); }));
        // The sentence is the card's own; the text thrown by the service does not appear.
        EXPECT_EQ(cartao.textoDoEstado(), u"Não consegui ler o estado agora."_s);
        EXPECT_EQ(cartao.icone(), u"nuvemSync"_s);
        // The cards created below must be able to load.
        conta.falhar.reset();
    }
    // A card taken away while its panel is open does not reload when the panel closes.
    {
        // The opening function deletes the card itself, so the card is gone when the call returns
        // to it. It must notice this before it starts the reload.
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
    // The card is already destroyed, yet its load still waits on this signal; completing it must
    // not touch the card.
    sinal->completar();
    apoio::girarAte([] { return false; }, 30);
}

// The page decides from a server's tool list whether its sheet gets the events card, so the case
// varies the server first and then the tools of the same server.
TEST_F(EventosNaTela, TheServersSheetShowsTheCardOnlyForAnEventsCapableServer) {
    ContaDeEventos conta;
    ServidorMcp outro;
    outro.nome = u"Arquivos"_s;
    outro.comando = u"x"_s;
    McpPage::Servicos s;
    s.servidores = [&] { return QList<ServidorMcp>{servidorDaLoja(), outro}; };
    bool comEventos = true;
    // Depends on a flag read at each call, so the same server can lose its event tools later in
    // the case.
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
        // The sheet is looked for under the window and not under the page, and the event loop
        // turns until it is visible.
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
    // The card inside the sheet loads on its own, after the sheet is shown.
    ASSERT_TRUE(apoio::girarAte([&] { return f->findChild<CartaoEventosDoMcp*>()->carregado(); }));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        FichaDoServidorMcp::Conteudo c;
        c.servidor = servidorDaLoja();
        // Makes the card on request from `c`, which it captures by reference; `c` is declared
        // before the sheet and so outlives it.
        c.cartaoDeEventos = [&]() -> QWidget* {
            return new CartaoEventosDoMcp(c.servidor, *s.eventos, s.abrirEventos);
        };
        FichaDoServidorMcp foto(c, nullptr, &janela);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return foto.findChild<CartaoEventosDoMcp*>()->carregado(); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"pagina_mcp_eventos_escuro"_s : u"pagina_mcp_eventos_claro"_s);
        // No text in the sheet may be cut off; the names of those that are go into the failure
        // message.
        EXPECT_TRUE(apoio::cortados(&foto).isEmpty()) << apoio::cortados(&foto).join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    f->reject();
    // Waits until the closed sheet is destroyed, or the next search could find the old one.
    apoio::girarAte([&] { return !janela.findChild<FichaDoServidorMcp*>(); });
    // Without the event tools, no card.
    f = ficha(outro);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->findChildren<CartaoEventosDoMcp*>().isEmpty());
    f->reject();
    apoio::girarAte([&] { return !janela.findChild<FichaDoServidorMcp*>(); });
    // Same server, now without the event tools: a sheet opened afterwards must have no card.
    comEventos = false;
    f = ficha(servidorDaLoja());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->findChildren<CartaoEventosDoMcp*>().isEmpty());
    f->reject();
    delete pagina;
}

// The MCP page's "Relatórios programados" row opens the reports of every connection; a search
// that does not match its title hides it.
TEST_F(EventosNaTela, TheMcpPagesReportsRowOpensTheUnboundSection) {
    ContaDeEventos conta;
    McpPage::Servicos s;
    s.servidores = [] { return QList<ServidorMcp>{servidorDaLoja()}; };
    s.ferramentasDe = [](const ServidorMcp&) { return kFerramentasDeEventos; };
    s.eventos = conta.servicos();
    // An unbound reports section needs the server list to know which connections can hold reports.
    s.eventos->servidores = s.servidores;
    std::unique_ptr<RelatoriosProgramadosPage> aberta;
    // Keeps the page in a pointer and opens no modal dialog, so the click returns and the case can
    // look inside.
    s.abrirRelatorios = [&](QWidget*) { aberta = std::make_unique<RelatoriosProgramadosPage>(*s.eventos); };
    McpPage pagina(s);
    pagina.resize(900, 700);
    pagina.show();
    auto* linha = achar(&pagina, u"conexoes-relatorios"_s);
    ASSERT_NE(linha, nullptr);
    EXPECT_TRUE(linha->isVisibleTo(&pagina));
    // The row is found as a plain widget, so it is clicked with the mouse and not through a
    // button's click().
    QTest::mouseClick(linha, Qt::LeftButton);
    ASSERT_NE(aberta, nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(*aberta->secao()); }));
    QStringList ids;
    for (const RelatorioProgramado& r : aberta->secao()->relatorios())
        ids << r.id;
    EXPECT_EQ(ids, (QStringList{u"r1"_s, u"r2"_s})) << "every connection's reports";
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        RelatoriosProgramadosPage foto(*s.eventos);
        foto.resize(720, 520);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(*foto.secao()); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"relatorios_pagina_escuro"_s : u"relatorios_pagina_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // "loja" matches the server's name but not the row's title, so the row has to hide.
    pagina.definirBuscaEFiltro(u"loja"_s, u"todos"_s);
    EXPECT_FALSE(linha->isVisibleTo(&pagina));
    // The lowercase word still finds "Relatórios programados", so the search ignores case.
    pagina.definirBuscaEFiltro(u"relatórios"_s, u"todos"_s);
    EXPECT_TRUE(linha->isVisibleTo(&pagina));
}

TEST_F(EventosNaTela, TypesAreGroupedByTheirPrefix) {
    // Uses the id as the name too, since grouping is judged by ids here.
    const auto tipos = [](const QStringList& ids) {
        QList<TipoDeEventoMcp> r;
        for (const QString& id : ids)
            r.append({id, id, {}, u"info"_s});
        return r;
    };
    // Writes a group's ids in order, so the expected text also fixes the order within the group.
    const auto ids = [](const GrupoDeTiposMcp& g) {
        QStringList r;
        for (const TipoDeEventoMcp& t : g.tipos)
            r << t.id;
        return r.join(u","_s);
    };
    struct Caso {
        const char* nome;
        QStringList ids;
        QStringList grupos; // "chave=ids"; a group without a label is written "(chave)=ids"
    };
    // Up to six types stay in one group, and so do seven that share one label. Otherwise the part
    // before ".", "_" or ":" chooses the label, ignoring case: ORDER.d joins order.a, and
    // fatura_paga joins pagamento.ok. Groups come in the order of their first type. An unknown
    // prefix becomes its own label, as in "Webhook", while "alerta" without a separator and ".x"
    // with nothing before it go to "Outros".
    const QList<Caso> casos = {
        {"six types, whatever their prefixes",
         {u"order.a"_s, u"order.b"_s, u"stock.a"_s, u"stock.b"_s, u"conta.x"_s, u"y"_s},
         {u"(todos)=order.a,order.b,stock.a,stock.b,conta.x,y"_s}},
        {"seven of one label",
         {u"pedido.1"_s, u"pedido.2"_s, u"pedido.3"_s, u"pedidos.4"_s, u"venda_5"_s, u"order:6"_s,
          u"vendas.7"_s},
         {u"(todos)=pedido.1,pedido.2,pedido.3,pedidos.4,venda_5,order:6,vendas.7"_s}},
        {"order then stock",
         {u"order.a"_s, u"stock.b"_s, u"order.c"_s, u"ORDER.d"_s, u"stock.e"_s, u"order.f"_s, u"stock.g"_s},
         {u"Pedidos e vendas=order.a,order.c,ORDER.d,order.f"_s, u"Estoque=stock.b,stock.e,stock.g"_s}},
        {"a prefix of its own, no separator and an empty prefix",
         {u"webhook.disparo"_s, u"alerta"_s, u".x"_s, u"pagamento.ok"_s, u"fatura_paga"_s, u"resumo.dia"_s,
          u"contas:novas"_s},
         {u"Webhook=webhook.disparo"_s, u"Outros=alerta,.x"_s, u"Pagamentos=pagamento.ok,fatura_paga"_s,
          u"Resumo e teste=resumo.dia"_s, u"Contas=contas:novas"_s}},
    };
    for (const Caso& c : casos) {
        QStringList grupos;
        for (const GrupoDeTiposMcp& g : mcp_eventos_painel::agruparTiposDeEventoMcp(tipos(c.ids))) {
            EXPECT_EQ(g.rotulo.has_value(), g.chave != u"todos") << c.nome;
            if (g.rotulo) EXPECT_EQ(*g.rotulo, g.chave) << c.nome;
            grupos << (g.rotulo ? g.chave : u"("_s + g.chave + u")"_s) + u"="_s + ids(g);
        }
        EXPECT_EQ(grupos, c.grupos) << c.nome;
    }
}

TEST_F(EventosNaTela, InitialsTheNextMidnightAndTheSheetRule) {
    // The first letters of the first and last words, in capitals, so the middle name is left out.
    // Tabs separate words like spaces do, a blank name gives "?", and an emoji counts as one
    // character although it takes two UTF-16 units.
    const QList<std::pair<QString, QString>> iniciais = {{u"Ana Maria Souza"_s, u"AS"_s},
                                                         {u"  bia  "_s, u"B"_s},
                                                         {u"   "_s, u"?"_s},
                                                         {u"élio\tnunes"_s, u"ÉN"_s},
                                                         {u"😀 Zé"_s, u"😀Z"_s}};
    for (const auto& [nome, esperado] : iniciais)
        EXPECT_EQ(mcp_eventos_painel::iniciais(nome), esperado) << nome.toStdString();
    const QDateTime antes(QDate(2024, 5, 15), QTime(23, 59), QTimeZone::systemTimeZone());
    const QDateTime amanha = mcp_eventos_painel::inicioDeAmanha(antes);
    // From 23:59 to the next local midnight is 60 seconds.
    EXPECT_EQ(antes.secsTo(amanha), 60);
    EXPECT_EQ(amanha.toLocalTime().time(), QTime(0, 0));
    // The limit is exclusive: a width of 600 opens a dialog, 599 a sheet.
    EXPECT_FALSE(mcp_eventos_painel::abreEmFolha(600));
    EXPECT_TRUE(mcp_eventos_painel::abreEmFolha(599));
}

// Every change is saved at once, through the Part's controls, and the panel loads again.
TEST_F(EventosNaTela, ThePanelSwitchesSavesAndMutes) {
    ContaDeEventos conta;
    // A type the server does not offer and, below, a person in none of the teams. The panel cannot
    // show either, yet each save has to carry them along.
    conta.prefs.tiposDesligados = {u"sumiu"_s};
    conta.prefs.destinatarios = {{u"fora-da-equipe"_s, true}};
    PainelEventosDoMcp painel(servidorDaLoja(), conta.servicos());
    painel.resize(560, 900);
    painel.show();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().tipos.isEmpty(); }));
    EXPECT_EQ(painel.textoDoRodape(), u"As mudanças salvam na hora."_s);
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-estado"_s)->text(), u"Notificações desligadas"_s);
    // Outside names are plain text: the chip's text escapes "&", the rows show them as written.
    auto* pedido = achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s);
    EXPECT_TRUE(pedido->isChecked());
    // The chip keeps showing the saved choice while it is disabled.
    EXPECT_FALSE(pedido->isEnabled()) << "chips wait for notifications to be on";
    EXPECT_EQ(pedido->text(), u"Pedido <i>novo</i> && pago"_s);
    // The tooltip goes through dicaLiteral, because Qt would otherwise read tags in it as rich
    // text.
    EXPECT_EQ(pedido->toolTip(), componentes::dicaLiteral(u"Quando chega um pedido."_s));
    // No description, so the name takes its place.
    EXPECT_EQ(achar<QPushButton>(&painel, u"mcp-eventos-tipo-estoque"_s)->toolTip(),
              componentes::dicaLiteral(u"Estoque baixo"_s));
    EXPECT_FALSE(achar<Interruptor>(&painel, u"mcp-eventos-destinatario-u-ana"_s)->isChecked());
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-destinatario-u-ana-rotulo"_s)->text(),
              u"Ana <b>Souza</b>"_s);
    // An empty name falls back to the person's id.
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-destinatario-u-bia-rotulo"_s)->text(), u"u-bia"_s);
    EXPECT_EQ(painel.findChild<Interruptor*>(u"mcp-eventos-destinatario-eu"_s), nullptr);
    // A person is marked in the preferences, but not one the panel shows, so it still says that
    // nobody was chosen.
    EXPECT_NE(painel.findChild<QWidget*>(u"mcp-eventos-equipe-ninguem"_s), nullptr);
    for (QLabel* l : painel.findChildren<QLabel*>())
        if (l->text().contains(u"<b>"_s))
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();

    // On: every type of the server is subscribed; the footer says it was saved.
    achar<Interruptor>(&painel, u"mcp-eventos-ligado"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.dados().ligado(); }));
    // Both types are sent, in the server's order.
    EXPECT_EQ(conta.chamadas.last(), u"ligar loja pedido,estoque"_s);
    EXPECT_EQ(painel.textoDoRodape(), u"Alterações salvas"_s);
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-estado"_s)->text(), u"Notificações ligadas"_s);
    // The count covers the types on screen; "sumiu" is in the list of those switched off but is
    // not counted.
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-tipos-apoio"_s)->text(), u"2 de 2 marcados"_s);

    // A chip off: its id joins the end of what was off, what the screen does not show kept.
    struct Passo {
        const char* nome;
        std::function<void()> acao;
        std::function<void(const PreferenciasDeEventos&)> conferir;
    };
    // Each step starts from what the previous one left, so their order matters: "all on" undoes
    // the chip switched off before it, and "unmute" needs the mute of the step above.
    const QList<Passo> passos = {
        {"one chip off", [&] { achar<QPushButton>(&painel, u"mcp-eventos-tipo-estoque"_s)->click(); },
         [](const PreferenciasDeEventos& p) {
             // The new id goes to the end, after the one that was already there.
             EXPECT_EQ(p.tiposDesligados, (QStringList{u"sumiu"_s, u"estoque"_s}));
         }},
        {"all on", [&] { achar<QPushButton>(&painel, u"mcp-eventos-todos-todos"_s)->click(); },
         [](const PreferenciasDeEventos& p) { EXPECT_EQ(p.tiposDesligados, QStringList{u"sumiu"_s}); }},
        {"one more person",
         [&] { achar<Interruptor>(&painel, u"mcp-eventos-destinatario-u-bia"_s)->click(); },
         [](const PreferenciasDeEventos& p) {
             // The unseen person stays first, and the newly marked one is added after it.
             const QList<std::pair<QString, bool>> esperados = {{u"fora-da-equipe"_s, true},
                                                                {u"u-bia"_s, true}};
             EXPECT_EQ(p.destinatarios, esperados);
         }},
        {"mute for an hour from the clock's now",
         [&] { achar<QAction>(&painel, u"mcp-eventos-silenciar-1h"_s)->trigger(); },
         [](const PreferenciasDeEventos& p) { EXPECT_EQ(p.silenciadoAte, relogio::agora().addSecs(3600)); }},
        {"for eight hours", [&] { achar<QAction>(&painel, u"mcp-eventos-silenciar-8h"_s)->trigger(); },
         [](const PreferenciasDeEventos& p) { EXPECT_EQ(p.silenciadoAte, relogio::agora().addSecs(28800)); }},
        {"until tomorrow", [&] { achar<QAction>(&painel, u"mcp-eventos-silenciar-amanha"_s)->trigger(); },
         [](const PreferenciasDeEventos& p) {
             // Both sides read the same manual clock, so the two midnights are equal to the
             // millisecond.
             EXPECT_EQ(p.silenciadoAte, mcp_eventos_painel::inicioDeAmanha(relogio::agora()));
         }},
        {"unmute", [&] { achar<QPushButton>(&painel, u"mcp-eventos-reativar"_s)->click(); },
         [](const PreferenciasDeEventos& p) { EXPECT_FALSE(p.silenciadoAte); }},
        {"quiet hours from both pickers",
         [&] {
             // Answers for the start picker and then the end picker.
             conta.horas = {QTime(21, 30), QTime(6, 0)};
             achar<QAction>(&painel, u"mcp-eventos-descanso"_s)->trigger();
         },
         [](const PreferenciasDeEventos& p) {
             // Kept as minutes of the day: 21:30 is 1290 and 06:00 is 360. The end may be the
             // smaller number, since the period runs past midnight.
             EXPECT_EQ(p.descansoInicio, 21 * 60 + 30);
             EXPECT_EQ(p.descansoFim, 6 * 60);
         }},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        // Cleared so that the wait ends on this step's save and not on an earlier one.
        conta.salvas.reset();
        passo.acao();
        // Also waits for the load that follows the save, so the next step finds its control
        // enabled.
        ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && pronto(painel); }));
        passo.conferir(*conta.salvas);
        EXPECT_EQ(conta.prefs.destinatarios.isEmpty(), false)
            << "the people's choices travel with every save";
    }
    // With no quiet hours saved, the pickers start from 22:00 and 07:00.
    EXPECT_EQ(conta.perguntasDeHora,
              (QStringList{u"Início do descanso 22:00"_s, u"Fim do descanso 07:00"_s}));
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-descanso-estado"_s)->text(),
              u"Horário de descanso: 21:30 – 06:00"_s);
    EXPECT_EQ(painel.findChild<QWidget*>(u"mcp-eventos-equipe-ninguem"_s), nullptr) << "Bia is marked now";

    // Cancelling the second picker saves nothing; the pickers start from the saved times.
    const qsizetype antes = conta.chamadas.size();
    conta.perguntasDeHora.clear();
    // The first picker is answered and the second is cancelled.
    conta.horas = {QTime(20, 0), std::nullopt};
    achar<QAction>(&painel, u"mcp-eventos-descanso"_s)->trigger();
    apoio::girarAte([] { return false; }, 20);
    // The start time alone is not saved; both answers are needed.
    EXPECT_EQ(conta.chamadas.size(), antes);
    EXPECT_EQ(conta.perguntasDeHora,
              (QStringList{u"Início do descanso 21:30"_s, u"Fim do descanso 06:00"_s}));

    // Muted: the status reads the end; the pictures of the panel at its dialog width.
    conta.salvas.reset();
    achar<QAction>(&painel, u"mcp-eventos-silenciar-1h"_s)->trigger();
    ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && pronto(painel); }));
    // The clock has not moved since the click, so the same sum gives the end that was saved.
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-silencio-estado"_s)->text(),
              mcp_eventos_painel::textoSilenciadoAte(relogio::agora().addSecs(3600), relogio::agora()));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A second widget over the same account, in the dialog form, so the panel under test keeps
        // its own state.
        MolduraEventos foto(servidorDaLoja(), conta.servicos(), false);
        foto.resize(640, 900);
        foto.show();
        ASSERT_TRUE(
            apoio::girarAte([&] { return pronto(*foto.painel()) && foto.painel()->dados().ligado(); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"eventos_painel_escuro"_s : u"eventos_painel_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // Clear the rest period, then off: each active subscription is cancelled.
    conta.salvas.reset();
    achar<QPushButton>(&painel, u"mcp-eventos-descanso-limpar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return conta.salvas.has_value() && pronto(painel); }));
    // Start and end are cleared together.
    EXPECT_FALSE(conta.salvas->descansoInicio);
    EXPECT_FALSE(conta.salvas->descansoFim);
    achar<Interruptor>(&painel, u"mcp-eventos-ligado"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().ligado(); }));
    // Cancelled by the id that the subscription was given when it was switched on.
    EXPECT_EQ(conta.chamadas.last(), u"desligar loja a1"_s);
}

// A failed load or save shows its one sentence; while it stands only "Tentar novamente" acts,
// and it loads again.
TEST_F(EventosNaTela, FailuresShowTheirSentenceAndOnlyTryAgainActs) {
    ContaDeEventos conta;
    // Already subscribed, so the chips are enabled from the start.
    conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};
    PainelEventosDoMcp painel(servidorDaLoja(), conta.servicos());
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.dados().ligado(); }));

    // A refused save: the chip comes back as the server holds it, and the panel says so.
    conta.falharAoSalvar = u"recusado"_s;
    // Goes from checked to unchecked; the refusal has to bring it back.
    achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.erro().has_value(); }));
    // The panel's own sentence, not the "recusado" that the service threw.
    EXPECT_EQ(achar<QLabel>(&painel, u"mcp-eventos-erro-texto"_s)->text(),
              u"Não foi possível salvar. Tente novamente."_s);
    EXPECT_TRUE(achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->isChecked());
    EXPECT_FALSE(painel.salvo());
    EXPECT_EQ(conta.cargas, 1) << "a failed change does not reload";
    // One control of each kind, switch, chip, mute button and person, and all of them wait while
    // the error stands.
    for (const QString& nome : {u"mcp-eventos-ligado"_s, u"mcp-eventos-tipo-pedido"_s,
                                u"mcp-eventos-silenciar"_s, u"mcp-eventos-destinatario-u-ana"_s})
        EXPECT_FALSE(achar<QAbstractButton>(&painel, nome)->isEnabled()) << nome.toStdString();
    auto* denovo = achar<QPushButton>(&painel, u"mcp-eventos-recarregar"_s);
    EXPECT_TRUE(denovo->isEnabled());
    // Lifted before the click, so the retry meets an account that works again.
    conta.falharAoSalvar.reset();
    denovo->click();
    // The second load is the retry itself.
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && conta.cargas == 2; }));
    EXPECT_FALSE(painel.erro());
    EXPECT_EQ(painel.findChild<QWidget*>(u"mcp-eventos-erro"_s), nullptr);

    // A failed load keeps what was shown.
    conta.falhar = u"Entre na sua conta Lumora."_s;
    // Asked directly, with the types failing and a good result already on screen.
    painel.carregar();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.erro().has_value(); }));
    // A failed load has its own sentence, different from that of a failed save.
    EXPECT_EQ(*painel.erro(), u"Não consegui carregar os eventos do MCP."_s);
    // The earlier data stays, so the panel still reads as on.
    EXPECT_TRUE(painel.dados().ligado());
}

// One change at a time: a second one asked while the first is saving sends nothing.
TEST_F(EventosNaTela, OneSaveAtATime) {
    ContaDeEventos conta;
    conta.assinaturas = {{u"a1"_s, u"loja"_s, u"ativa"_s, {u"pedido"_s}}};
    PainelEventosDoMcp painel(servidorDaLoja(), conta.servicos());
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.dados().ligado(); }));
    conta.segurarSalvar = std::make_shared<SinalDeFim>();
    // Kept so that the pending save can be released after the field has been reset.
    const auto sinal = conta.segurarSalvar;
    // Calls the panel's methods and not its controls: the controls are disabled during a save, and
    // a click would not reach the check that this case is about.
    painel.marcarTipos({conta.tipos[0]}, false);
    ASSERT_TRUE(painel.salvando());
    EXPECT_EQ(painel.textoDoRodape(), u"Salvando…"_s);
    // Closing through "Concluir" has to wait for the save as well.
    EXPECT_FALSE(achar<QPushButton>(&painel, u"mcp-eventos-concluir"_s)->isEnabled());
    // Three different changes asked for during the save, and none may reach the account.
    painel.marcarTipos({conta.tipos[1]}, false);
    painel.silenciar(3600);
    painel.alternar(false);
    EXPECT_EQ(conta.chamadas, QStringList{u"salvar loja"_s});
    // Reset first, so that a save sent after this point would not be held and would show up in the
    // calls.
    conta.segurarSalvar.reset();
    sinal->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel); }));
    // The changes asked for in the meantime were dropped, not queued.
    EXPECT_EQ(conta.chamadas, QStringList{u"salvar loja"_s});
    EXPECT_EQ(conta.prefs.tiposDesligados, QStringList{u"pedido"_s});
}

// A switch of account during a load drops its result and empties the panel; the footer forgets
// the saved change.
TEST_F(EventosNaTela, AnAccountSwitchDropsTheLoadAndEmptiesThePanel) {
    ContaDeEventos conta;
    PainelEventosDoMcp painel(servidorDaLoja(), conta.servicos());
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().tipos.isEmpty(); }));
    achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s); // drawn
    // A saved change puts "Alterações salvas" in the footer, which the switch of account must then
    // clear.
    painel.alternar(true);
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && painel.salvo(); }));
    ASSERT_EQ(painel.textoDoRodape(), u"Alterações salvas"_s);

    conta.segurar = std::make_shared<SinalDeFim>();
    const auto sinal = conta.segurar;
    // This load belongs to the first account and stays held on its own signal.
    painel.carregar();
    ASSERT_TRUE(painel.carregando());
    // The other account's data; its own load is held apart.
    conta.segurar = std::make_shared<SinalDeFim>();
    // The two loads wait on different signals, so the case can choose which one ends first.
    const auto sinalDaOutra = conta.segurar;
    conta.tipos = {{u"outro"_s, u"Outro"_s, {}, u"info"_s}};
    conta.assinaturas.clear();
    // From here on a capture taken for "eu" is out of date.
    conta.contaAtual = u"outra"_s;
    ASSERT_TRUE(conta.aoMudarConta);
    // Announces the switch. The panel must empty itself during this call and begin the new
    // account's load, which is held as well, so the checks below read the state in between.
    conta.aoMudarConta();
    EXPECT_TRUE(painel.dados().tipos.isEmpty()) << "emptied at once";
    EXPECT_FALSE(painel.dados().ligado());
    EXPECT_EQ(painel.textoDoRodape(), u"As mudanças salvam na hora."_s);
    // Later loads must not wait; the two already running keep their signals.
    conta.segurar.reset();
    sinalDaOutra->completar();
    // The new account's load ends first and fills the panel.
    ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().tipos.isEmpty(); }));
    // The held load of the first account ends last: it changes nothing.
    sinal->completar();
    // Gives the stale load time to end.
    apoio::girarAte([] { return false; }, 20);
    ASSERT_EQ(painel.dados().tipos.size(), 1);
    EXPECT_EQ(painel.dados().tipos[0].id, u"outro"_s);
    EXPECT_FALSE(painel.dados().ligado());
    // The dropped load is silent: it leaves no error on the panel either.
    EXPECT_FALSE(painel.erro());
    EXPECT_EQ(painel.findChild<QWidget*>(u"mcp-eventos-tipo-pedido"_s), nullptr);
    EXPECT_NE(painel.findChild<QWidget*>(u"mcp-eventos-tipo-outro"_s), nullptr);
}

// A server without the four event tools draws nothing and asks nothing.
TEST_F(EventosNaTela, AServerWithoutEventToolsShowsNothingAndSendsNoRequest) {
    ContaDeEventos conta;
    ServicosDeEventosMcp s = conta.servicos();
    int listagens = 0;
    const auto listar = s.listarRelatorios;
    // Wraps the original function to count its calls; the copy in `listar` still does the work.
    s.listarRelatorios = [&listagens, listar]() {
        ++listagens;
        return listar();
    };
    // Two of the four tools, which is not enough for the panel to be shown.
    s.ferramentas = [](const ServidorMcp&) { return QStringList{u"eventos_listar"_s, u"eventos_tipos"_s}; };
    PainelEventosDoMcp painel(servidorDaLoja(), s);
    // Lets the event loop turn, so that a request started late would be counted.
    apoio::girarAte([] { return false; }, 20);
    EXPECT_FALSE(painel.compativel());
    EXPECT_EQ(conta.cargas, 0);
    EXPECT_EQ(listagens, 0);
    // Not merely hidden: no child widget is created, and the panel takes no room.
    EXPECT_TRUE(painel.findChildren<QWidget*>().isEmpty());
    EXPECT_EQ(painel.size(), QSize(0, 0));
}

// The frame: in a dialog its header starts 16 down, in a sheet right under the drag handle; a
// long name is cut on one line; "Fechar" and "Concluir" both close it.
TEST_F(EventosNaTela, TheFrameOpensAsADialogOrASheetAndClosesBothWays) {
    ContaDeEventos conta;
    ServidorMcp longo = servidorDaLoja();
    // Repeated six times, so the name cannot fit on one line at either width.
    longo.nome = QString(u"Loja com um nome muito comprido "_s).repeated(6);
    for (const bool folha : {false, true}) {
        SCOPED_TRACE(folha ? "sheet" : "dialog");
        // Closing ends the frame, so each of the two buttons gets a new one in each form, four in
        // all.
        for (const QString& fecho : {u"mcp-eventos-fechar"_s, u"mcp-eventos-concluir"_s}) {
            MolduraEventos m(longo, conta.servicos(), folha);
            m.resize(folha ? 420 : 640, 700);
            m.show();
            ASSERT_TRUE(
                apoio::girarAte([&] { return pronto(*m.painel()) && !m.painel()->dados().tipos.isEmpty(); }));
            EXPECT_EQ(m.emFolha(), folha);
            // Only the sheet has the drag handle.
            EXPECT_EQ(m.findChild<QWidget*>(u"mcp-eventos-alca"_s) != nullptr, folha);
            EXPECT_EQ(achar(&m, u"mcp-eventos-cabeca"_s)->layout()->contentsMargins().top(), folha ? 0 : 16);
            auto* nome = achar<QLabel>(&m, u"mcp-eventos-servidor"_s);
            EXPECT_EQ(nome->textFormat(), Qt::PlainText);
            EXPECT_TRUE(nome->text().endsWith(u"…"_s)) << nome->text().toStdString();
            auto* fechar = achar(&m, u"mcp-eventos-fechar"_s);
            // The long name must give way; the close button stays inside its header.
            EXPECT_LE(fechar->geometry().right(), fechar->parentWidget()->width());
            // The pictures of each form are taken in one of the two rounds, so they are not
            // written twice.
            if (fecho == u"mcp-eventos-fechar" && !folha)
                for (const bool escuro : {false, true}) {
                    tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                    MolduraEventos foto(servidorDaLoja(), conta.servicos(), false);
                    foto.resize(640, 760);
                    foto.show();
                    ASSERT_TRUE(apoio::girarAte([&] { return pronto(*foto.painel()); }));
                    apoio::girarAte([] { return false; }, 30);
                    guardarFoto(&foto, escuro ? u"eventos_moldura_escuro"_s : u"eventos_moldura_claro"_s);
                }
            if (folha && fecho == u"mcp-eventos-fechar")
                for (const bool escuro : {false, true}) {
                    tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                    MolduraEventos foto(servidorDaLoja(), conta.servicos(), true);
                    foto.resize(420, 760);
                    foto.show();
                    ASSERT_TRUE(apoio::girarAte([&] { return pronto(*foto.painel()); }));
                    apoio::girarAte([] { return false; }, 30);
                    guardarFoto(&foto, escuro ? u"eventos_folha_escuro"_s : u"eventos_folha_claro"_s);
                }
            tema::aplicar(tema::Modo::claro, 1.0);
            qobject_cast<QAbstractButton*>(achar(&m, fecho))->click();
            EXPECT_FALSE(m.isVisible());
            // The two buttons differ only in the result: "Concluir" accepts and the close button
            // rejects. The changes were already saved when they were made.
            EXPECT_EQ(m.result(), fecho == u"mcp-eventos-concluir" ? QDialog::Accepted : QDialog::Rejected);
        }
    }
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
    // The first save turns the types on, because a subscription with no types would be refused.
    // When the subscription then fails, a third call saves the former list again, so the account
    // ends with both types off as it began.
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
        // Both of the account's types are off, so the panel opens with no chip checked.
        conta.prefs.tiposDesligados = {u"pedido"_s, u"estoque"_s};
        if (c.recusar) conta.falharAoLigar = u"Não foi possível ativar as notificações do MCP."_s;
        PainelEventosDoMcp painel(servidorDaLoja(), conta.servicos());
        ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && !painel.dados().tipos.isEmpty(); }));
        EXPECT_FALSE(achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->isChecked());
        achar<Interruptor>(&painel, u"mcp-eventos-ligado"_s)->click();
        // The panel counts as saving until the whole change ends, so the third call of the refused
        // case is already recorded when this wait is over.
        ASSERT_TRUE(apoio::girarAte([&] { return pronto(painel) && conta.chamadas.size() >= 2; }));
        EXPECT_EQ(conta.chamadas, c.chamadas);
        EXPECT_EQ(conta.prefs.tiposDesligados, c.desligadosNoFim);
        // The switch and the chips both follow the outcome.
        EXPECT_EQ(painel.dados().ligado(), !c.recusar);
        EXPECT_EQ(achar<QPushButton>(&painel, u"mcp-eventos-tipo-pedido"_s)->isChecked(), !c.recusar);
        if (c.recusar)
            EXPECT_EQ(painel.erro().value_or(QString()), u"Não foi possível salvar. Tente novamente."_s);
    }
}

// Takes one section through the life of a report. The dialogs are modal, so each action on one is
// queued with naProximaJanela before the click that opens it.
TEST_F(EventosNaTela, TheReportsScreenCreatesEditsPausesAndRemoves) {
    ContaDeEventos conta;
    SecaoRelatoriosProgramados secao(servidorDaLoja(), conta.servicos());
    secao.resize(560, 640);
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao); }));
    // Only this server's reports.
    ASSERT_EQ(secao.relatorios().size(), 1);
    EXPECT_NE(secao.findChild<QWidget*>(u"mcp-eventos-relatorio-r1"_s), nullptr);
    EXPECT_EQ(secao.findChild<QWidget*>(u"mcp-eventos-relatorio-r2"_s), nullptr);

    // A new report: the schedule in words, checked as typed; the device's zone by default.
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->campoFuso->text(), u"Etc/GMT+3"_s);
        auto* salvar = f->findChild<QPushButton*>(u"mcp-eventos-salvar"_s);
        // Nothing has been typed yet, so there is nothing to save.
        EXPECT_FALSE(salvar->isEnabled());
        f->campoNome->setText(u"  Estoque  "_s);
        f->campoPedido->setPlainText(u"o que está acabando"_s);
        // Minutes need two digits: "9h5" is not read as a time, and the form says so instead of
        // guessing.
        f->campoAgenda->setText(u"todo dia 9h5"_s);
        EXPECT_FALSE(salvar->isEnabled());
        EXPECT_EQ(f->findChild<QLabel*>(u"leitura"_s)->text(), u"Agenda não reconhecida."_s);
        f->campoAgenda->setText(u"toda segunda-feira às 8h30"_s);
        // The form repeats the schedule in its standard wording, so the user sees what was
        // understood.
        EXPECT_EQ(f->findChild<QLabel*>(u"leitura"_s)->text(), u"Toda segunda às 08:30"_s);
        EXPECT_TRUE(salvar->isEnabled());
        f->campoNome->setText(u"   "_s);
        EXPECT_FALSE(salvar->isEnabled()) << "a name of spaces";
        // The spaces around the name must be gone in the call that is sent.
        f->campoNome->setText(u"  Estoque  "_s);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            guardarFoto(f, escuro ? u"relatorio_formulario_escuro"_s : u"relatorio_formulario_claro"_s);
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        salvar->click();
    });
    // Returns once the dialog is closed; saving goes on in the event loop afterwards.
    secao.findChild<QPushButton*>(u"mcp-eventos-novo"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao) && secao.relatorios().size() == 2; }));
    // The name is trimmed, the zone is the device's, and the address and slug are those of the
    // bound server.
    EXPECT_EQ(
        conta.chamadas.last(),
        u"criar Estoque | o que está acabando | Toda segunda às 08:30 | Etc/GMT+3 | https://loja.exemplo/mcp | loja"_s);

    // Editing starts from the report as it is; cancelling sends nothing.
    const int chamadas = int(conta.chamadas.size());
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->campoNome->text(), u"Vendas"_s);
        // The stored schedule is written back in words that the same field can read, so saving it
        // untouched keeps the schedule.
        EXPECT_EQ(f->campoAgenda->text(), u"Todo dia às 09:00"_s);
        EXPECT_EQ(f->campoFuso->text(), u"America/Sao_Paulo"_s);
        f->findChild<QPushButton*>(u"cancelar"_s)->click();
    });
    secao.findChild<QPushButton*>(u"mcp-eventos-editar-r1"_s)->click();
    // Compared right away, since a cancelled dialog leaves nothing to wait for.
    EXPECT_EQ(conta.chamadas.size(), chamadas);
    naProximaJanela([](QWidget* w) {
        auto* f = qobject_cast<FormularioDeRelatorio*>(w);
        ASSERT_NE(f, nullptr);
        // Changes the schedule alone; the name, request and zone must be sent as they were.
        f->campoAgenda->setText(u"dia 5 de cada mês às 10h"_s);
        f->findChild<QPushButton*>(u"mcp-eventos-salvar"_s)->click();
    });
    secao.findChild<QPushButton*>(u"mcp-eventos-editar-r1"_s)->click();
    // One call more than before the edit, which also rules out a call from the cancelled one.
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao) && conta.chamadas.size() == chamadas + 1; }));
    EXPECT_EQ(conta.chamadas.last(),
              u"editar r1 Vendas | o resumo de Vendas | Dia 5 de cada mês às 10:00 | America/Sao_Paulo"_s);

    secao.findChild<QPushButton*>(u"mcp-eventos-alternar-r1"_s)->click();
    // The row is searched again on each turn, because the list may be rebuilt after the change.
    ASSERT_TRUE(apoio::girarAte([&] {
        QWidget* r = secao.findChild<QWidget*>(u"mcp-eventos-relatorio-r1"_s);
        return secaoPronta(secao) && r && r->findChild<QLabel*>(u"pausado"_s);
    }));
    EXPECT_EQ(conta.chamadas.last(), u"pausar r1"_s);
    // The same button now offers the opposite action.
    EXPECT_EQ(secao.findChild<QPushButton*>(u"mcp-eventos-alternar-r1"_s)->text(), u"Retomar"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        SecaoRelatoriosProgramados foto(servidorDaLoja(), conta.servicos());
        foto.resize(560, 420);
        foto.show();
        ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(foto); }));
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&foto, escuro ? u"relatorios_escuro"_s : u"relatorios_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // Removing asks first: a no keeps the report, a yes removes it.
    naProximaJanela([](QWidget* w) {
        auto* d = qobject_cast<QDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->objectName(), u"confirmar-remocao"_s);
        // The answer no.
        d->reject();
    });
    secao.findChild<QPushButton*>(u"mcp-eventos-remover-r9"_s)->click();
    // Lets the event loop turn, so that a removal sent in spite of the no would be recorded.
    apoio::girarAte([] { return false; }, 30);
    EXPECT_FALSE(conta.chamadas.last().startsWith(u"remover"_s));
    naProximaJanela([](QWidget* w) {
        auto* d = qobject_cast<QDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->accept();
    });
    secao.findChild<QPushButton*>(u"mcp-eventos-remover-r9"_s)->click();
    // The list is read again after the removal, and r1 is what is left.
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao) && secao.relatorios().size() == 1; }));
    EXPECT_EQ(conta.chamadas.last(), u"remover r9"_s);

    conta.falhar = u"Não consegui falar com o servidor. Tente de novo."_s;
    secao.carregar();
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao); }));
    // The section's own sentence, not the text of the error.
    EXPECT_EQ(secao.erro().value_or(QString()), u"Não consegui carregar os relatórios."_s);
    EXPECT_EQ(secao.relatorios().size(), 1) << "a failed load keeps the list";
    // While the error stands the rows remain visible but cannot be changed.
    EXPECT_FALSE(secao.findChild<QPushButton*>(u"mcp-eventos-alternar-r1"_s)->isEnabled());
}

// Bound, the section lists its server's reports; unbound, all of them; a change while another
// runs does nothing; an account switch empties the list at once.
TEST_F(EventosNaTela, TheReportsSectionBindsToASlugRunsOneChangeAndForgetsTheOldAccount) {
    ContaDeEventos conta;
    ServicosDeEventosMcp s = conta.servicos();
    // A copy with another slug, the one that r2 belongs to.
    ServidorMcp outra = servidorDaLoja();
    outra.slugGravado = u"x"_s;
    outra.nome = u"Outra"_s;
    ServidorMcp desligada = servidorDaLoja();
    desligada.slugGravado = u"sem-ligar"_s;
    // Switched off, so it does not count as a connection that can hold reports.
    desligada.ligado = false;
    s.servidores = [&] { return QList<ServidorMcp>{servidorDaLoja(), outra, desligada}; };
    struct Caso {
        const char* nome;
        std::optional<ServidorMcp> servidor;
        QStringList relatorios;
        QStringList compativeis;
    };
    // A bound section looks only at its own server, and the one that is switched off gives neither
    // reports nor a compatible connection. The unbound section takes all the reports, and of the
    // three servers keeps the two that are on.
    const QList<Caso> casos = {
        {"bound", servidorDaLoja(), {u"r1"_s}, {u"loja"_s}},
        {"bound to a slug with none", desligada, {}, {}},
        {"unbound", std::nullopt, {u"r1"_s, u"r2"_s}, {u"loja"_s, u"x"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SecaoRelatoriosProgramados secao(c.servidor, s);
        ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao); }));
        QStringList ids, slugs;
        for (const RelatorioProgramado& r : secao.relatorios())
            ids << r.id;
        for (const ServidorMcp& x : secao.compativeis())
            slugs << x.slug();
        EXPECT_EQ(ids, c.relatorios);
        EXPECT_EQ(slugs, c.compativeis);
        // The two notices are separate: one says that there are no reports, the other that no
        // connection can hold them. The button for a new report is expected only where there is a
        // connection and at least one report.
        EXPECT_EQ(secao.findChild<QWidget*>(u"mcp-eventos-relatorios-vazio"_s) != nullptr, ids.isEmpty());
        EXPECT_EQ(secao.findChild<QWidget*>(u"mcp-relatorios-sem-conexao"_s) != nullptr, slugs.isEmpty());
        EXPECT_EQ(secao.findChild<QWidget*>(u"mcp-eventos-novo"_s) != nullptr,
                  !slugs.isEmpty() && !ids.isEmpty());
    }

    SecaoRelatoriosProgramados secao(std::nullopt, s);
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao); }));
    auto segurar = std::make_shared<SinalDeFim>();
    int rodadas = 0;
    // The first change stays pending on the signal, so the section is busy for the second. The
    // local copy lives in the coroutine and keeps the signal valid while it waits.
    secao.fazer([segurar, &rodadas]() -> QCoro::Task<> {
        ++rodadas;
        const auto sinal = segurar;
        co_await sinal->aguardar();
    });
    ASSERT_TRUE(secao.ocupado());
    // Asked for while the first runs: it has to be ignored, not run later.
    secao.fazer([&rodadas]() -> QCoro::Task<> {
        ++rodadas;
        co_return;
    });
    segurar->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(secao); }));
    // Checked after the section is idle again, so a queued second round would have been counted.
    EXPECT_EQ(rodadas, 1);

    // Unbound with one compatible connection, "Novo relatório" still asks which; dismissing it
    // creates nothing.
    s.servidores = [&] { return QList<ServidorMcp>{servidorDaLoja()}; };
    // Reads the replaced server list, which now holds a single connection.
    SecaoRelatoriosProgramados uma(std::nullopt, s);
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(uma); }));
    const qsizetype antes = conta.chamadas.size();
    naProximaJanela([](QWidget* w) {
        ASSERT_EQ(w->objectName(), u"relatorios-escolher"_s);
        EXPECT_NE(w->findChild<QPushButton*>(u"relatorios-mcp-loja"_s), nullptr);
        qobject_cast<QDialog*>(w)->reject();
    });
    // Blocks until the prepared handler rejects the dialog, so the call count can be compared
    // directly afterwards.
    uma.novoRelatorio();
    EXPECT_EQ(conta.chamadas.size(), antes);

    // The account changes: the list empties at once, and the next account's reports come.
    conta.contaAtual = u"outra"_s;
    // What the next account holds; the section still shows the old reports until the switch is
    // announced.
    conta.relatorios = {relatorio(u"r7"_s, u"Da outra conta"_s)};
    // Holds the new account's list, so the emptied section can be seen before it fills again.
    conta.segurarRelatorios = std::make_shared<SinalDeFim>();
    const auto sinal = conta.segurarRelatorios;
    ASSERT_FALSE(uma.relatorios().isEmpty());
    // `uma` was the last section created, so the stored callback is its own.
    conta.aoMudarConta();
    EXPECT_TRUE(uma.relatorios().isEmpty()) << "emptied at once";
    // The load already under way keeps its signal through its own reference.
    conta.segurarRelatorios.reset();
    sinal->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return secaoPronta(uma) && !uma.relatorios().isEmpty(); }));
    EXPECT_EQ(uma.relatorios().first().id, u"r7"_s);
}

namespace {

// A stdio MCP server with the four event tools; each tool call is one line of the log.
constexpr char kServidorDeEventos[] = R"PY(import json, sys
log = open(sys.argv[1], "a")
def responder(i, r):
    print(json.dumps({"jsonrpc": "2.0", "id": i, "result": r}), flush=True)
for linha in sys.stdin:
    m = json.loads(linha)
    metodo, i = m.get("method"), m.get("id")
    if i is None:
        continue
    if metodo == "initialize":
        responder(i, {"protocolVersion": m["params"]["protocolVersion"], "capabilities": {"tools": {}},
                      "serverInfo": {"name": "eventos", "version": "1"}})
    elif metodo == "tools/list":
        responder(i, {"tools": [{"name": n, "inputSchema": {"type": "object"}} for n in
                                ("notificacoes_assinar", "notificacoes_cancelar", "eventos_listar", "eventos_tipos")]})
    elif metodo == "tools/call":
        nome = m["params"]["name"]
        log.write(nome + "\n"); log.flush()
        if nome == "eventos_tipos":
            texto = json.dumps([{"id": "pedido.criado", "nome": "Pedido", "descricao": "", "severidade_padrao": "info"}])
        else:
            texto = "ok"
        responder(i, {"content": [{"type": "text", "text": texto}]})
    else:
        print(json.dumps({"jsonrpc": "2.0", "id": i, "error": {"code": -32601, "message": "no"}}), flush=True)
)PY";

} // namespace

// The panel and its reports section follow the registry they are handed: a server whose tools
// are listed only after the panel opened first shows nothing and asks nothing; once listed,
// the panel loads once (the registry's burst of notices while the server connects is one
// change); a reconnect that lists the same tools, or a run of notices that change nothing the
// panel reads, loads nothing more.
TEST_F(EventosNaTela, ToolsListedAfterThePanelOpenedLoadItOnce) {
    apoio::abrirStoreDeTeste();
    apoio::reiniciarPermissoes();
    // Allows the mcp capability before anything connects, on permissions that were just reset.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    // Starts from a fresh registry, so servers from other cases cannot send notices here.
    apoio::reiniciarMcpDeTeste();
    Mcp& mcp = apoio::mcpDeTeste().mcp;
    // Holds the script and its log and is removed with them at the end of the case.
    QTemporaryDir pasta;
    const QString script = QDir(pasta.path()).filePath(u"eventos.py"_s);
    const QString registroDeChamadas = QDir(pasta.path()).filePath(u"chamadas.log"_s);
    {
        QFile f(script);
        // The block closes the file, so its content is on disk before Python opens it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kServidorDeEventos);
    }
    // Counts the log lines equal to the tool's name. The server creates the log when it starts, so
    // a log that does not exist means no calls.
    const auto chamadasDe = [&](const QString& ferramenta) {
        QFile f(registroDeChamadas);
        if (!f.open(QIODevice::ReadOnly)) return qsizetype(0);
        return QString::fromUtf8(f.readAll()).split(u'\n').count(ferramenta);
    };
    ServidorMcp loja;
    loja.nome = u"Loja"_s;
    // The command line passes the log's path as the script's first argument; the quotes keep paths
    // with spaces whole.
    loja.comando = u"python3 '"_s + script + u"' '"_s + registroDeChamadas + u"'"_s;
    // In the registry, switched on, not connected yet: no tools.
    mcp.registrar(loja);

    ContaDeEventos conta;
    // Types and tool lists come from the real registry, while what belongs to the account is
    // replaced by the in-memory one below.
    ServicosDeEventosMcp s = ServicosDeEventosMcp::doSistema(&mcp, nullptr);
    const ServicosDeEventosMcp falsos = conta.servicos();
    s.assinaturas = falsos.assinaturas;
    s.preferencias = falsos.preferencias;
    s.listarRelatorios = falsos.listarRelatorios;
    s.capturar = falsos.capturar;
    s.atual = falsos.atual;
    s.aoMudarConta = falsos.aoMudarConta;
    // As the root hands it down.
    s.aoMudarMcp = [](QObject* contexto, std::function<void()> f) {
        // The context object ties the connection to its life, so notices stop when it is
        // destroyed.
        QObject::connect(&apoio::mcpDeTeste().estados, &EstadosMcp::mudou, contexto, std::move(f));
    };
    // Held by a pointer so that it can be destroyed before the registry is closed.
    auto painel = std::make_unique<PainelEventosDoMcp>(*mcp.porSlug(loja.slug()), s);
    painel->resize(560, 760);
    painel->show();
    // Moves the manual clock past the burst window, so a notice still waiting would be handled in
    // the wait that follows.
    relogio::RelogioManual::atual()->avancar(avisos_do_mcp::kJanelaDaRajadaMs);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_FALSE(painel->compativel());
    EXPECT_EQ(painel->cargas(), 0);
    EXPECT_EQ(chamadasDe(u"eventos_tipos"_s), 0);
    // The baseline for the reports: the counts below are compared with it.
    const int listagensAntes = conta.listagensDeRelatorios;

    // Runs the handshake and lists the tools, which makes the registry send its notices. The clock
    // stands still meanwhile, so the window cannot pass by itself.
    apoio::aguardar(mcp.conectar(*mcp.porSlug(loja.slug())));
    ASSERT_TRUE(mcp.estadoDe(loja) == EstadoMcp::pronto);
    // The burst is over once its window has passed.
    EXPECT_EQ(painel->cargas(), 0) << "not while the burst lasts";
    relogio::RelogioManual::atual()->avancar(avisos_do_mcp::kJanelaDaRajadaMs);
    // The types come from the Python process over its pipes, hence the long limit.
    ASSERT_TRUE(apoio::girarAte([&] { return painel->cargas() > 0 && pronto(*painel); }, 20'000));
    ASSERT_FALSE(painel->erro());
    ASSERT_EQ(painel->dados().tipos.size(), 1);
    EXPECT_EQ(painel->dados().tipos[0].id, u"pedido.criado"_s);
    EXPECT_NE(painel->findChild<QPushButton*>(u"mcp-eventos-tipo-pedido.criado"_s), nullptr);
    // Drawn now that it has something to show.
    EXPECT_GT(painel->sizeHint().height(), 0);
    painel->resize(560, 760);
    // Lets the layout settle at the new size before the picture is taken.
    apoio::girarAte([] { return false; }, 30);
    guardarFoto(painel.get(), u"eventos_painel_depois_das_ferramentas_claro"_s);
    // The reports section saw a connection that can hold reports appear: it listed again.
    EXPECT_TRUE(apoio::girarAte([&] { return secaoPronta(*painel->secaoDeRelatorios()); }));
    EXPECT_EQ(conta.listagensDeRelatorios, listagensAntes + 1);

    // Things that send notices without changing what the panel reads.
    const struct {
        const char* nome;
        std::function<void()> fazer;
    } calmos[] = {
        {"a reconnect that lists the same tools",
         [&] { apoio::aguardar(mcp.conectar(*mcp.porSlug(loja.slug()))); }},
        {"a run of notices",
         [] {
             for (int i = 0; i < 50; ++i)
                 apoio::mcpDeTeste().estados.avisar();
         }},
    };
    for (const auto& c : calmos) {
        c.fazer();
        // The window has to pass here too; otherwise the counts would be equal merely because the
        // notices were still waiting.
        relogio::RelogioManual::atual()->avancar(avisos_do_mcp::kJanelaDaRajadaMs);
        apoio::girarAte([] { return false; }, 100);
        // One load and one tool call in total since the panel opened, and no further listing of
        // reports.
        EXPECT_EQ(painel->cargas(), 1) << c.nome;
        EXPECT_EQ(chamadasDe(u"eventos_tipos"_s), 1) << c.nome;
        EXPECT_EQ(conta.listagensDeRelatorios, listagensAntes + 1) << c.nome;
    }

    // The panel goes first, while the registry it listens to still exists.
    painel.reset();
    // Waits until the connections are closed, so the Python process is not left running when its
    // folder is removed.
    apoio::aguardar(mcp.fecharTodos());
    // Leaves the shared registry and permissions as new for the cases that run next.
    apoio::reiniciarMcpDeTeste();
    apoio::reiniciarPermissoes();
}
