// The actions on a team room or shared AI chat: what the permission view allows per kind of
// room, the menu built from it, and each action driven on screen against the account-server
// stand-in (the requests that reach it, the notices, the inbox restart and the callbacks).

#include "ui/equipe/acoes_da_conversa.h"

#include "apoio/captura.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_gerenciavel.h"
#include "equipe/equipe_apoio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/chat/menu_conversa.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;
using acoes_da_conversa::ServicosDasAcoes;

namespace {

// ---- The permission view

TEST(ConversaGerenciavel, WhatEachKindOfRoomAllows) {
    // The two lists differ in activity, not in whether the person has a team at all: one active
    // team against two inactive ones. A rule that merely looked for a non-empty list would pass
    // the first and fail on the second.
    const QList<ResumoEquipe> ativa{ResumoEquipe{.id = u"e1"_s, .ativa = true}};
    const QList<ResumoEquipe> inativas{ResumoEquipe{.id = u"e1"_s, .ativa = false},
                                       ResumoEquipe{.id = u"e2"_s, .ativa = false}};
    // Rows are filled by position, so the order of the eight flags matters: leave, stop sharing,
    // take out of the team, move to a team (with an active one, then without), restricted, has
    // people, team admin. The group row reads true, false, false, false, false, true, true, false:
    // one may leave it, it is restricted and it has people.
    const struct {
        const char* nome;
        Json sala;
        bool sair, parar, tirar, levarComAtiva, levarSemAtiva, restrita, pessoas, admin;
    } casos[] = {
        {"a direct chat",
         {{"tipo", "direta"}, {"restrita", true}},
         false,
         false,
         false,
         false,
         false,
         true,
         false,
         false},
        {"a group is restricted even with restrita false",
         {{"tipo", "grupo"}, {"restrita", false}},
         true,
         false,
         false,
         false,
         false,
         true,
         true,
         false},
        {"an open channel",
         {{"tipo", "canal"}, {"meu_papel_equipe", "admin"}},
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true},
        {"a restricted channel",
         {{"tipo", "canal"}, {"restrita", true}, {"meu_papel_equipe", "membro"}},
         true,
         false,
         false,
         false,
         false,
         true,
         true,
         false},
        {"a flag that is not exactly true",
         {{"tipo", "canal"}, {"restrita", 1}, {"meu_papel_equipe", "dono"}},
         false,
         false,
         false,
         false,
         false,
         false,
         true,
         true},
        {"a team AI chat one manages and owns",
         {{"tipo", "ia"}, {"restrita", true}, {"pode_gerenciar", true}, {"sou_dono_conversa", true}},
         false,
         false,
         true,
         false,
         false,
         true,
         true,
         false},
        {"a restricted team AI chat of someone else",
         {{"tipo", "ia"}, {"restrita", true}},
         true,
         false,
         false,
         false,
         false,
         true,
         true,
         false},
        {"a personal shared chat one manages but does not own",
         {{"tipo", "ia"}, {"pessoal", true}, {"pode_gerenciar", true}, {"sou_dono_conversa", false}},
         false,
         false,
         false,
         true,
         false,
         false,
         true,
         false},
        {"a personal shared chat one owns, sharing on",
         {{"tipo", "ia"},
          {"pessoal", true},
          {"sou_dono_conversa", true},
          {"pode_gerenciar", true},
          {"compartilhamento_ativo", true},
          {"pode_parar_compartilhar", true}},
         false,
         true,
         false,
         true,
         false,
         false,
         true,
         false},
        {"a personal shared chat whose sharing ended",
         {{"tipo", "ia"},
          {"pessoal", true},
          {"compartilhamento_ativo", false},
          {"pode_parar_compartilhar", true}},
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         false},
        {"a guest of a personal shared chat",
         {{"tipo", "ia"}, {"pessoal", true}},
         true,
         false,
         false,
         false,
         false,
         false,
         true,
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ConversaGerenciavel g{c.sala};
        EXPECT_EQ(g.podeSair(), c.sair);
        // The server's permission flag is not enough by itself. The row whose sharing ended still
        // carries pode_parar_compartilhar true, yet compartilhamento_ativo false makes the answer
        // no, and leaving becomes possible instead.
        EXPECT_EQ(g.podePararCompartilhar(), c.parar);
        // Taking out belongs to team AI chats and moving to personal ones, so among the AI rows
        // with pode_gerenciar the key `pessoal` decides which of the two is offered.
        EXPECT_EQ(g.podeTirarDaEquipe(), c.tirar);
        EXPECT_EQ(g.podeLevarParaEquipe(ativa), c.levarComAtiva);
        // Same record, asked again with inactive teams: the answer is no in each row, including
        // the two personal chats that said yes just above.
        EXPECT_EQ(g.podeLevarParaEquipe(inativas), c.levarSemAtiva);
        // Groups and direct chats are restricted by their kind, whatever the record says. For
        // channels the flag counts, and it must be the JSON value true: the row with the number 1
        // is expected to be an open channel.
        EXPECT_EQ(g.restrita(), c.restrita);
        EXPECT_EQ(g.temPessoas(), c.pessoas);
        // Both "admin" and "dono" count as administering a channel's team, while "membro" does
        // not. Rows without meu_papel_equipe are expected to answer no.
        EXPECT_EQ(g.souAdminDaEquipe(), c.admin);
    }
}

TEST(ConversaGerenciavel, OnlyAServerIdGoesIntoAPath) {
    // The bad ids are near misses: the text "null", a path, the good id in upper case, one digit
    // longer, and with a slash as its last character. Each would slip through a check that looked
    // at just the length or just the characters.
    const struct {
        Json id;
        bool valido;
    } casos[] = {
        {"5a1a0000000000000000000000000001", true},
        {Json(), false},
        {"null", false},
        {"../caixa", false},
        {"5A1A0000000000000000000000000001", false},
        {"5a1a00000000000000000000000000011", false},
        {"5a1a000000000000000000000000000/", false},
    };
    for (const auto& c : casos) {
        Json sala{{"tipo", "canal"}};
        // A null entry leaves the key out, so that row tests a record with no id at all. An id
        // that is present but null is tried further down, with the forged records.
        if (!c.id.is_null()) sala["id"] = c.id;
        EXPECT_EQ(ConversaGerenciavel{sala}.idValido(), c.valido) << json::bytes(c.id).toStdString();
    }
}

// ---- The menu

QStringList valores(const QList<SecaoDoMenu>& secoes) {
    // Flattens the menu into one list that keeps order and grouping, with a "|" closing each
    // section. An empty section still adds its mark: a menu whose second section has no entries
    // ends in "|", "|", as in the row without the people screen.
    QStringList r;
    for (const SecaoDoMenu& s : secoes) {
        for (const ItemDoMenu& i : s.itens)
            r << i.valor.toString();
        r << u"|"_s;
    }
    return r;
}

TEST(MenuDaSala, EntriesPerKindOfRoom) {
    // The labels compared below are Portuguese, so the language is fixed first instead of relying
    // on what an earlier test left.
    Idioma::aplicar(u"pt"_s);
    CaixaDaEquipe& caixa = servicos::caixaDaEquipe();
    ChatCompartilhado& compartilhado = servicos::chatCompartilhado();
    // The services with every optional part present. The two screens do nothing, since this test
    // builds menus and runs no action. The team leaves `ativa` at its default, which has to count
    // as active for "levar" to appear on one's own personal shared chat.
    const ServicosDasAcoes completo{
        caixa, compartilhado, [] { return QList<ResumoEquipe>{ResumoEquipe{.id = u"e1"_s}}; },
        [](QWidget*, Json) -> QCoro::Task<> { co_return; },
        [](QWidget*) -> QCoro::Task<std::optional<acoes_da_conversa::EquipeEPessoas>> {
            co_return std::nullopt;
        }};
    // Here the team list, the people screen and the team picker are all empty callables. The
    // entries that need them, "pessoas" and "levar", must then be absent even though the record
    // would allow them.
    const ServicosDasAcoes semTelas{caixa, compartilhado, {}, {}, {}};
    const struct {
        const char* nome;
        Json sala;
        const ServicosDasAcoes* servicos;
        QStringList esperado;
    } casos[] = {
        {"a direct chat",
         {{"tipo", "direta"}, {"pode_gerenciar", true}, {"pode_excluir", true}},
         &completo,
         {u"dados"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s, u"limpar"_s, u"excluir"_s, u"|"_s}},
        {"a group with restrita false",
         {{"tipo", "grupo"}, {"restrita", false}},
         &completo,
         {u"dados"_s, u"pessoas"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s, u"sair"_s, u"limpar"_s,
          u"|"_s}},
        {"a channel its admin manages",
         {{"tipo", "canal"}, {"pode_gerenciar", true}, {"meu_papel_equipe", "admin"}, {"pode_excluir", true}},
         &completo,
         {u"dados"_s, u"pessoas"_s, u"renomear"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s,
          u"arquivar-canal"_s, u"excluir"_s, u"|"_s}},
        {"a team AI chat one manages",
         {{"tipo", "ia"}, {"pode_gerenciar", true}, {"restrita", true}},
         &completo,
         {u"dados"_s, u"pessoas"_s, u"renomear"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s,
          u"tirar"_s, u"sair"_s, u"|"_s}},
        {"one's own personal shared chat",
         {{"tipo", "ia"},
          {"pessoal", true},
          {"sou_dono_conversa", true},
          {"pode_gerenciar", true},
          {"compartilhamento_ativo", true},
          {"pode_parar_compartilhar", true}},
         &completo,
         {u"dados"_s, u"pessoas"_s, u"renomear"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s,
          u"parar"_s, u"levar"_s, u"|"_s}},
        {"without the people screen and the team picker",
         {{"tipo", "ia"}, {"pessoal", true}, {"pode_gerenciar", true}},
         &semTelas,
         {u"dados"_s, u"renomear"_s, u"fixar"_s, u"silenciar"_s, u"arquivar"_s, u"|"_s, u"|"_s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compares order and sections as well as presence. The direct chat row has pode_gerenciar
        // true and still gets no "renomear", and the group row gets neither "renomear" nor
        // "excluir" because its record lacks both permission flags.
        EXPECT_EQ(valores(acoes_da_conversa::secoesDoMenu(ConversaGerenciavel{c.sala}, *c.servicos)),
                  c.esperado);
    }
    // The first label depends on the kind of room: a direct chat says contact where the channel
    // below says conversation. Nobody leaves a direct chat, so "limpar" comes first in its second
    // section, and it must be marked as dangerous.
    const QList<SecaoDoMenu> direta =
        acoes_da_conversa::secoesDoMenu(ConversaGerenciavel{Json{{"tipo", "direta"}}}, completo);
    EXPECT_EQ(direta[0].itens[0].rotulo, u"Dados do contato");
    EXPECT_EQ(direta[0].itens[0].chave, u"conversa-menu-dados"_s);
    EXPECT_TRUE(direta[1].itens[0].perigo);
    EXPECT_EQ(direta[1].itens[0].chave, u"conversa-menu-limpar"_s);
    // With all state flags on, each toggle must show its undoing label. `arquivada` and
    // `arquivada_sala` drive two separate entries, the person's own archive and the channel's
    // archive for the team. The record has no pode_gerenciar, so renaming is absent while the
    // owner's role still brings the team archive entry.
    const QList<SecaoDoMenu> marcada =
        acoes_da_conversa::secoesDoMenu(ConversaGerenciavel{Json{{"tipo", "canal"},
                                                                 {"fixada", true},
                                                                 {"silenciada", true},
                                                                 {"arquivada", true},
                                                                 {"arquivada_sala", true},
                                                                 {"meu_papel_equipe", "dono"},
                                                                 {"pode_excluir", true}}},
                                        completo);
    QStringList rotulos;
    for (const SecaoDoMenu& s : marcada)
        for (const ItemDoMenu& i : s.itens)
            rotulos << i.rotulo;
    EXPECT_EQ(rotulos, (QStringList{u"Dados da conversa"_s, u"Pessoas da conversa"_s, u"Desafixar"_s,
                                    u"Reativar notificações"_s, u"Desarquivar"_s,
                                    u"Desarquivar o canal para a equipe"_s, u"Excluir canal"_s}));
    // An entry supplied by the caller, not one of the built-in actions.
    ItemDoMenu uso;
    uso.rotulo = u"Uso"_s;
    uso.valor = u"uso"_s;
    uso.chave = u"conversa-menu-uso"_s;
    const QList<SecaoDoMenu> comExtra =
        acoes_da_conversa::secoesDoMenu(ConversaGerenciavel{Json{{"tipo", "canal"}}}, completo, {uso});
    // Extras come in a section of their own after the two built-in ones. The size is asserted
    // because the next lines index the third section, which would be out of range otherwise.
    ASSERT_EQ(comExtra.size(), 3);
    // The value gains the prefix "extra:", which keeps a caller's entry apart from a built-in
    // action of the same name; the key stays as given so the row can still be found on screen.
    EXPECT_EQ(comExtra[2].itens[0].valor.toString(), u"extra:uso");
    EXPECT_EQ(comExtra[2].itens[0].chave, u"conversa-menu-uso"_s);
    // The same call after a language change must give the Japanese text, so labels have to be
    // looked up when the menu is built and not kept from an earlier build.
    Idioma::aplicar(u"ja"_s);
    EXPECT_EQ(acoes_da_conversa::secoesDoMenu(ConversaGerenciavel{Json{{"tipo", "direta"}}}, completo)[0]
                  .itens[0]
                  .rotulo,
              u"連絡先の詳細");
    // The language is shared by the whole process, so it goes back to Portuguese for whatever runs
    // next.
    Idioma::aplicar(u"pt"_s);
}

// ---- On screen, against the stand-in

QCoro::Task<> guardarEm(QCoro::Task<bool> tarefa, std::optional<bool>* resultado) {
    *resultado = co_await std::move(tarefa);
}

// Fixture for actions on a real window: Ana is signed in and owns the team Aurora, with Bruno and
// Carla as plain members. The inbox and shared chat services are the application's own shared
// instances, so state left in them would reach the next test unless it is reset.
class AcoesDaSala : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        Idioma::aplicar(u"pt"_s);
        AvisoNoTopo::esconderAvisos();
        // Tests link local chats to rooms in this service, and two of them use the same chat id,
        // "c-viagem". Rebuilding it here and in TearDown keeps a link of one test from being found
        // by another.
        partes_da_raiz::refazerChatCompartilhado();
        aurora = conta.equipes.criar(Json{{"nome", "Aurora"}},
                                     {{kAna, u"dono"_s}, {kBruno, u"membro"_s}, {kCarla, u"membro"_s}});
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        navegador->resize(900, 700);
        navegador->show();
        // Signing in comes last, once the team and the window exist. Tests that need somebody else
        // switch afterwards.
        entrar(kAna);
    }
    // Undoes the set-up in order: the window and its dialogs go before the shared chat service is
    // rebuilt, and the base class, whose account everything above relies on, goes last.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        navegador.reset();
        girar();
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }

    // Shares its name with the namespace used inside it. That works because a name before "::" is
    // looked up among namespaces and types, skipping functions. The last three parts are empty, so
    // actions run from here have no team list, people screen or team picker.
    ServicosDasAcoes servicos() {
        return {servicos::caixaDaEquipe(), servicos::chatCompartilhado(), {}, {}, {}};
    }
    // A room of Aurora and its record as the signed-in person's inbox lists it.
    QString novaSala(Json sala, const QString& por = kAna) {
        return conta.equipes.criarSala(aurora, sala, por);
    }
    // Fetches the inbox as the signed-in person, loads it into the inbox service and returns the
    // room's record from there, so the flags are those the server gives that person. Call it after
    // entrar(). Some tests call it just for the loading and drop the result.
    Json registro(const QString& id) {
        const Json caixa = aguardar(EquipeApi::pedir("GET", u"/caixa"_s));
        servicos::caixaDaEquipe().aplicar(caixa);
        const std::optional<ConversaDaCaixa> linha = servicos::caixaDaEquipe().porId(id);
        EXPECT_TRUE(linha.has_value());
        // A missing room has already failed the expectation above; the empty object lets the test
        // go on without reading an empty optional.
        return linha ? linha->sala : Json::object();
    }
    // Ana shares her local chat `local` with Bruno: the room's id, linked to that chat.
    QString compartilhar(const QString& local) {
        // The local chat is stored before the request, under the account now signed in, because
        // the room created next names it as its origin.
        const Conversation c(local, u"Viagem"_s, u"p1"_s, {}, 1, 1,
                             estado().sessaoDaConta().contaDasConversas());
        aguardar(servicos::db().upsertConversation(c));
        const Json criada = aguardar(EquipeApi::pedir("POST", u"/compartilhar"_s,
                                                      Json{{"titulo", "Viagem"},
                                                           {"origem", json::js(local)},
                                                           {"pessoas", Json::array({kBruno.toStdString()})},
                                                           {"mensagens", Json::array()}}));
        const QString id = json::formaDeTexto(criada["sala"]["id"]);
        // The request is sent directly and not through the app's own sharing steps, so the link
        // between local chat and room has to be registered by hand. Without it the service could
        // not tell which room "c-viagem" belongs to.
        servicos::chatCompartilhado().registrarOrigem(local, id);
        return id;
    }
    // Looked up afresh on each call and null when no panel is open, so callers do not hold on to a
    // panel that has closed.
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Gives null both when no panel is open and when the panel has no such child. That lets the
    // waiting loops poll it before the dialog has appeared.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // Dialogs are opened by coroutines and may not exist yet when a test wants to answer them, so
    // this waits for the button and then looks it up again to press it.
    void clicar(const QString& nome) {
        ate([&] { return noPainel<QPushButton>(nome) != nullptr; });
        noPainel<QPushButton>(nome)->click();
    }
    // Answers the rename dialog: waits for the field, replaces its whole text, so the old name
    // need not be cleared, and saves.
    void escrever(const QString& texto) {
        ate([&] { return noPainel<QLineEdit>(u"equipe-campo-texto"_s) != nullptr; });
        noPainel<QLineEdit>(u"equipe-campo-texto"_s)->setText(texto);
        clicar(u"equipe-salvar-texto"_s);
    }
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    // Runs one action, answering its dialogs with `responder`; counts the callbacks.
    struct Chamadas {
        // How often each callback ran: the conversation changed, the person is no longer in it,
        // its details were asked for.
        int mudou = 0, saiu = 0, dados = 0;
    };
    // Starts the action, lets `responder` answer while the action is suspended at its dialog, then
    // waits for the end. Without a responder the action has to finish unaided, which is how the
    // tests show that it asks nothing.
    Chamadas executar(const QString& acao, const Json& sala, const std::function<void()>& responder = {}) {
        Chamadas ch;
        auto tarefa = acoes_da_conversa::executarAcaoDaConversa(
            navegador.get(), acao, sala, servicos(), [&ch] { ++ch.dados; }, [&ch] { ++ch.mudou; },
            [&ch] { ++ch.saiu; });
        if (responder) responder();
        // The callbacks write to the local `ch` by reference, so the action must have finished
        // before this function returns.
        ate([&] { return tarefa.isReady(); });
        girar();
        return ch;
    }

    std::unique_ptr<Navegador> navegador;
    QString aurora;
    // Body text of the last confirmation read, stored by the responders that look at it before
    // pressing a button.
    QString mensagem;
};

// A group of Ana and Bruno.
Json grupo(Json extra = Json::object()) {
    Json g{{"tipo", "grupo"},
           {"nome", "Plano"},
           {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        g[it.key()] = it.value();
    return g;
}

TEST_F(AcoesDaSala, EachActionSendsItsOneRequestThenRestartsTheInbox) {
    // Answers yes to a confirmation. Rows that leave `responder` empty claim that no dialog
    // appears, as with unmuting or unarchiving a channel.
    const auto confirmar = [this] { clicar(u"equipe-confirmar"_s); };
    // `sala` is created on the server while `marcas` changes just the record handed to the action,
    // so the toggle must follow the held record. In the "unpin" row the server's room is not
    // pinned, but the record says fixada true, and the request must carry fixada false. An empty
    // `aviso` means the notice is not checked.
    const struct {
        const char* nome;
        QString acao;
        Json sala;   // the server's room
        Json marcas; // flags of the record the caller holds
        std::function<void()> responder;
        QByteArray metodo;
        QString sub;
        Json corpo;
        QString aviso;
        int saiu;
    } casos[] = {
        {"rename, trimmed",
         u"renomear"_s,
         grupo(),
         {},
         [this] { escrever(u"  ab  "_s); },
         "PATCH",
         {},
         {{"nome", "ab"}},
         {},
         0},
        {"pin", u"fixar"_s, {{"tipo", "canal"}}, {}, {}, "POST", u"/prefs"_s, {{"fixada", true}}, {}, 0},
        {"unpin",
         u"fixar"_s,
         {{"tipo", "canal"}},
         {{"fixada", true}},
         {},
         "POST",
         u"/prefs"_s,
         {{"fixada", false}},
         {},
         0},
        {"mute for ever",
         u"silenciar"_s,
         {{"tipo", "canal"}},
         {},
         [this] { clicar(u"equipe-silenciar--1"_s); },
         "POST",
         u"/prefs"_s,
         {{"silenciar_horas", -1}},
         {},
         0},
        {"mute for a week",
         u"silenciar"_s,
         {{"tipo", "canal"}},
         {},
         [this] { clicar(u"equipe-silenciar-168"_s); },
         "POST",
         u"/prefs"_s,
         {{"silenciar_horas", 168}},
         {},
         0},
        {"unmute asks nothing",
         u"silenciar"_s,
         {{"tipo", "canal"}},
         {{"silenciada", true}},
         {},
         "POST",
         u"/prefs"_s,
         {{"silenciar_horas", 0}},
         {},
         0},
        {"archive",
         u"arquivar"_s,
         {{"tipo", "canal"}},
         {},
         {},
         "POST",
         u"/prefs"_s,
         {{"arquivada", true}},
         u"Conversa arquivada. Ela fica em Arquivadas."_s,
         0},
        {"unarchive",
         u"arquivar"_s,
         {{"tipo", "canal"}},
         {{"arquivada", true}},
         {},
         "POST",
         u"/prefs"_s,
         {{"arquivada", false}},
         u"Conversa desarquivada."_s,
         0},
        {"archive a channel for the team",
         u"arquivar-canal"_s,
         {{"tipo", "canal"}},
         {},
         confirmar,
         "POST",
         u"/arquivar"_s,
         {{"arquivar", true}},
         {},
         0},
        {"unarchiving a channel asks nothing",
         u"arquivar-canal"_s,
         {{"tipo", "canal"}, {"arquivada_sala", true}},
         {},
         {},
         "POST",
         u"/arquivar"_s,
         {{"arquivar", false}},
         {},
         0},
        {"leave", u"sair"_s, grupo(), {}, confirmar, "POST", u"/sair"_s, Json(), {}, 1},
        {"delete for me",
         u"limpar"_s,
         grupo(),
         {},
         confirmar,
         "POST",
         u"/prefs"_s,
         {{"limpar", true}},
         {},
         1},
        {"delete for everybody",
         u"excluir"_s,
         {{"tipo", "canal"}},
         {},
         confirmar,
         "DELETE",
         {},
         Json(),
         u"Conversa excluída."_s,
         1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The notices are searched with contains(), so one left by the previous row could satisfy
        // this row by mistake.
        AvisoNoTopo::esconderAvisos();
        const QString id = novaSala(c.sala);
        Json sala = registro(id);
        for (auto it = c.marcas.begin(); it != c.marcas.end(); ++it)
            sala[it.key()] = it.value();
        // Read after registro(), which itself applies an inbox, so that a later rise comes from
        // the action.
        const int antes = servicos::caixaDaEquipe().geracaoParaTeste();
        const Chamadas ch = executar(c.acao, sala, c.responder);
        // An empty `sub` addresses the room itself, as for rename and delete for everybody;
        // pinning goes to the room's path followed by "/prefs".
        const QList<Json> enviados = corpos(c.metodo, u"/sala/"_s + id + c.sub);
        // Exactly one request, not at least one. It is asserted because the next line reads the
        // first element, and a failure ends the test with the remaining rows unrun.
        ASSERT_EQ(enviados.size(), 1);
        // Mute times are hours: 168 is 7 times 24, a week; -1 is for ever and 0 unmutes. The
        // choice buttons are named with the same number, hence the double hyphen in
        // "equipe-silenciar--1". The rename row types "  ab  " and must send "ab".
        EXPECT_EQ(enviados[0], c.corpo);
        // Any rise will do; the test does not fix how many times the inbox restarts.
        EXPECT_GT(servicos::caixaDaEquipe().geracaoParaTeste(), antes) << "the inbox restarts";
        // Expected in all rows, including leave and the two deletions, which must report the
        // change as well as the exit.
        EXPECT_EQ(ch.mudou, 1);
        EXPECT_EQ(ch.saiu, c.saiu);
        if (!c.aviso.isEmpty()) EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(c.aviso));
        if (c.acao == u"arquivar-canal")
            EXPECT_EQ(conta.equipes.sala(id)->value("arquivada_sala", Json(false)), c.corpo["arquivar"]);
    }
    // Showing the details is handed to the caller, so what counts here is its callback.
    EXPECT_EQ(executar(u"dados"_s, registro(novaSala({{"tipo", "canal"}}))).dados, 1);
}

TEST_F(AcoesDaSala, WhatIsGivenUpOrRefusedSendsNothing) {
    const QString id = novaSala(grupo());
    const Json sala = registro(id);
    // Counted anew on each call, over all requests since the room was made, so a single zero check
    // covers the attempts before it.
    const auto patches = [&] { return corpos("PATCH", u"/sala/"_s + id).size(); };
    const auto prefs = [&] { return corpos("POST", u"/sala/"_s + id + u"/prefs"_s).size(); };
    const int antes = servicos::caixaDaEquipe().geracaoParaTeste();

    // A name shorter than two letters once trimmed, and a cancelled rename.
    EXPECT_EQ(executar(u"renomear"_s, sala, [&] { escrever(u" a "_s); }).mudou, 0);
    // The rename dialog's button is named "cancelar", while the confirmations use
    // "equipe-cancelar".
    EXPECT_EQ(executar(u"renomear"_s, sala, [&] { clicar(u"cancelar"_s); }).mudou, 0);
    EXPECT_EQ(patches(), 0);
    // A refused confirmation, a dismissed mute choice.
    EXPECT_EQ(executar(u"limpar"_s, sala, [&] { clicar(u"equipe-cancelar"_s); }).saiu, 0);
    // Closes the panel without picking a time. The action must still come to an end, as executar()
    // waits for it.
    executar(u"silenciar"_s, sala, [&] {
        ate([&] { return painel() != nullptr; });
        painel()->fechar();
    });
    // Covers both attempts above: deleting for oneself and muting go to the same "/prefs" path.
    EXPECT_EQ(prefs(), 0);
    // An unknown action.
    executar(u"renomear-tudo"_s, sala);
    // Compared with the value taken before the first attempt, so none of the five actions above
    // may restart the inbox.
    EXPECT_EQ(servicos::caixaDaEquipe().geracaoParaTeste(), antes);

    // A record whose id is no server id: nothing reaches the server, the person is told.
    const struct {
        const char* nome;
        std::optional<Json> id;
    } forjadas[] = {
        {"no id", std::nullopt},
        {"a null id", Json()},
        {"an empty id", Json("")},
        {"a path", Json("../caixa")},
        {"another segment", Json(id.toStdString() + "/sair")},
        {"a number", Json(7)},
    };
    for (const auto& f : forjadas) {
        SCOPED_TRACE(f.nome);
        AvisoNoTopo::esconderAvisos();
        // Everything but the id stays as the server sent it, so a refusal can be put down to the
        // id.
        Json forjada = sala;
        forjada.erase("id");
        if (f.id) forjada["id"] = *f.id;
        const qsizetype antes = conta.servidor.pedidos().size();
        bool perguntou = false;
        // Whatever is asked is answered yes, so a request that would go out does.
        for (const QString& acao : {u"fixar"_s, u"silenciar"_s, u"excluir"_s})
            executar(acao, forjada, [&] {
                // No dialog is expected, so there is nothing to wait for: the loop gets a chance
                // to open one, and the lines below answer it if it did. The three actions cover
                // one that asks nothing, one that offers choices and one that confirms.
                girar();
                for (const QString& sim : {u"equipe-confirmar"_s, u"equipe-silenciar-8"_s})
                    if (noPainel<QPushButton>(sim)) {
                        perguntou = true;
                        clicar(sim);
                    }
            });
        EXPECT_EQ(conta.servidor.pedidos().size(), antes);
        // Three actions were refused since the notices were cleared, yet a single one may be
        // showing: repeated refusals must not pile up.
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
        EXPECT_FALSE(perguntou) << "nothing is asked for a room that cannot be addressed";
    }
}

TEST_F(AcoesDaSala, TheServerDecidesAndItsRefusalIsTold) {
    // Bruno, a plain member, holds a forged record that says he may manage the channel.
    const QString id = novaSala({{"tipo", "canal"}, {"nome", "Geral"}});
    // Ana made the channel, so the record has to be read after Bruno signs in to be the one his
    // inbox would give him.
    entrar(kBruno);
    Json sala = registro(id);
    // With these flags the screen goes as far as asking Bruno to confirm. The refusal has to come
    // from the server's answer.
    sala["pode_gerenciar"] = true;
    sala["pode_excluir"] = true;
    const Chamadas ch = executar(u"excluir"_s, sala, [&] { clicar(u"equipe-confirmar"_s); });
    // After a refusal neither callback may run, or the caller would close or refresh a
    // conversation that did not change.
    EXPECT_EQ(ch.saiu, 0);
    EXPECT_EQ(ch.mudou, 0);
    EXPECT_NE(conta.equipes.sala(id), nullptr) << "the room is still there";
    ASSERT_EQ(AvisoNoTopo::avisosVisiveis().size(), 1);
    // The wording of the refusal is left open; it just must not be the success text.
    EXPECT_NE(AvisoNoTopo::avisosVisiveis()[0], u"Conversa excluída.");
}

TEST_F(AcoesDaSala, TheLeaveButtonSaysLeavingTheConversationNotSigningOut) {
    const QString id = novaSala(grupo());
    const Json sala = registro(id);
    const struct {
        const char* codigo;
        QString botao;
    } casos[] = {{"pt", u"Sair"_s}, {"en", u"Leave"_s}, {"es", u"Salir"_s}, {"ja", u"退出する"_s}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Set before the action starts, so that the confirmation is built in this language.
        Idioma::aplicar(QString::fromLatin1(c.codigo));
        QString lido;
        // Reads the label and then declines with the first button that is not the confirming one,
        // so the same room serves all four languages. The loop stops after that click, since the
        // dialog it walks through is closing.
        executar(u"sair"_s, sala, [&] {
            ate([&] { return noPainel<QPushButton>(u"equipe-confirmar"_s) != nullptr; });
            lido = noPainel<QPushButton>(u"equipe-confirmar"_s)->text();
            for (QPushButton* b : painel()->findChildren<QPushButton*>())
                if (b->objectName() != u"equipe-confirmar") {
                    b->click();
                    break;
                }
        });
        EXPECT_EQ(lido, c.botao);
    }
    Idioma::aplicar(u"pt"_s);
    // Checked once, after all the languages: none of the four dialogs may have led to a request.
    EXPECT_TRUE(pedidosEm(u"/sala/"_s + id + u"/sair"_s).isEmpty());
}

TEST_F(AcoesDaSala, AnAccountSwitchWhileAConfirmationIsOpenSendsNothing) {
    const QString id = novaSala({{"tipo", "canal"}, {"nome", "Geral"}});
    const Json sala = registro(id);
    for (const QString& acao : {u"excluir"_s, u"arquivar-canal"_s}) {
        SCOPED_TRACE(acao.toStdString());
        // The previous round ended with Carla signed in, so Ana has to return before the next one.
        // The record read at the start is used for both rounds.
        entrar(kAna);
        // Taken after Ana signs in, so a restart caused by that sign-in is not blamed on the
        // action.
        const int antes = servicos::caixaDaEquipe().geracaoParaTeste();
        AvisoNoTopo::esconderAvisos();
        const Chamadas ch = executar(acao, sala, [&] {
            // Waits for the dialog before switching accounts, so the switch falls between the
            // question and the answer. Switching earlier would test an action started by Carla
            // instead.
            ate([&] { return noPainel<QPushButton>(u"equipe-confirmar"_s) != nullptr; });
            entrar(kCarla);
            // The button is still pressed, so the protection tested is in what follows the answer:
            // the action must notice that the account is no longer the one that was asked.
            clicar(u"equipe-confirmar"_s);
        });
        EXPECT_EQ(ch.mudou + ch.saiu, 0);
        EXPECT_EQ(servicos::caixaDaEquipe().geracaoParaTeste(), antes);
        // No message either: the result concerned Ana's conversation, and Carla is now the one in
        // front of the screen.
        EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
    }
    // The room's own path is where the deletion would go; archiving would use the next one.
    EXPECT_TRUE(pedidosEm(u"/sala/"_s + id).isEmpty());
    EXPECT_TRUE(pedidosEm(u"/sala/"_s + id + u"/arquivar"_s).isEmpty());
    EXPECT_NE(conta.equipes.sala(id), nullptr);
}

TEST_F(AcoesDaSala, TakingATeamAiChatOutClosesItOnlyForWhoDoesNotOwnIt) {
    // Keeps the question's text before confirming, because the dialog and its label are gone once
    // the action has finished.
    const auto confirmar = [this] {
        ate([&] { return noPainel<QLabel>(u"corpo"_s) != nullptr; });
        mensagem = noPainel<QLabel>(u"corpo"_s)->text();
        clicar(u"equipe-confirmar"_s);
    };
    const struct {
        const char* nome;
        QString dono;
        QString mensagem;
        int saiu;
        QString local; // the chat this desktop holds of the room ("" for none)
        QString aviso;
    } casos[] = {
        {"Bruno's chat, taken out by Ana, the team's owner",
         kBruno,
         u"A conversa volta a ser só de Bruno, com o histórico inteiro. Ela some da equipe para os outros na hora."_s,
         1,
         {},
         u"O acesso foi encerrado. O histórico está sendo atualizado; tentaremos novamente."_s},
        {"Ana's own chat", kAna,
         u"A conversa volta a ser só de Ana, com o histórico inteiro. Ela some da equipe para os outros na hora."_s,
         0, u"c-plano"_s, u"A conversa saiu da equipe."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        // The room is created by its owner and lists that same person as owner of the
        // conversation. In the first row Ana may take out Bruno's chat because she owns the team,
        // not the chat.
        const QString id = novaSala({{"tipo", "ia"},
                                     {"nome", "Plano"},
                                     {"dono_conversa", c.dono.toStdString()},
                                     {"membros", Json::array({kAna.toStdString(), kBruno.toStdString()})}},
                                    c.dono);
        if (!c.local.isEmpty()) {
            aguardar(servicos::db().upsertConversation(Conversation(
                c.local, u"Plano"_s, u"p1"_s, {}, 1, 1, estado().sessaoDaConta().contaDasConversas())));
            conta.equipes.sala(id)->operator[]("origem") = json::js(c.local);
            servicos::chatCompartilhado().registrarOrigem(c.local, id);
        }
        const Json sala = registro(id);
        // Checks the starting point: if the record did not allow taking the chat out, the results
        // below would say nothing about the action.
        ASSERT_TRUE(ConversaGerenciavel{sala}.podeTirarDaEquipe());
        const Chamadas ch = executar(u"tirar"_s, sala, confirmar);
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_EQ(pedidosEm(u"/sala/"_s + id + u"/tirar"_s).size(), 1);
        // The default is true, so a room where the key was not written fails here instead of
        // passing as ended.
        EXPECT_EQ(conta.equipes.sala(id)->value("compartilhamento_ativo", Json(true)), false);
        // Ana loses access to Bruno's chat, so the screen has to close it; her own chat stays hers
        // and remains open. Both rows report a change.
        EXPECT_EQ(ch.saiu, c.saiu);
        EXPECT_EQ(ch.mudou, 1);
        // The whole list is compared, so no second notice may appear. Ana's chat, linked to a
        // local copy, gets the plain message; Bruno's gets the one that says the history is still
        // being brought up to date.
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{c.aviso});
    }
    // Without the owner's name the message names whoever created it.
    Json semNome =
        registro(novaSala({{"tipo", "ia"}, {"nome", "X"}, {"membros", Json::array({kAna.toStdString()})}}));
    // The name normally shown in the question comes from this key; removing it forces the general
    // wording. The dialog is then cancelled, as only its text is of interest.
    semNome.erase("dono_conversa_nome");
    executar(u"tirar"_s, semNome, [this] {
        ate([&] { return noPainel<QLabel>(u"corpo"_s) != nullptr; });
        mensagem = noPainel<QLabel>(u"corpo"_s)->text();
        clicar(u"equipe-cancelar"_s);
    });
    EXPECT_TRUE(mensagem.startsWith(u"A conversa volta a ser só de quem a criou, "_s))
        << mensagem.toStdString();
}

TEST_F(AcoesDaSala, StoppingAShareSaysWhetherTheLocalHistoryIsFinal) {
    // The take-out answer holds no history and the room's full pull fails: the end is pending,
    // the person is told so.
    const QString pendente = compartilhar(u"c-pendente"_s);
    const Json sala = registro(pendente);
    ASSERT_TRUE(ConversaGerenciavel{sala}.podePararCompartilhar());
    // Several failures are lined up for the room's GET, so that a repeated pull does not succeed
    // either and quietly complete the history.
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + pendente, {500, 500, 500, 500, 500, 500});
    // Here falhar() scripts a success: status 200 with a body that holds the room and no messages.
    // Sharing has thus ended on the server while the history remains incomplete.
    conta.falhar("POST", u"/v1/zu/equipe/sala/"_s + pendente + u"/tirar"_s, {200},
                 json::bytes(Json{{"sala", sala}}));
    // Empty until the task ends, so "not finished yet" can be told from the answer false. The wait
    // below relies on that difference.
    std::optional<bool> final;
    auto parando =
        guardarEm(acoes_da_conversa::pararCompartilhamento(navegador.get(), sala, servicos()), &final);
    clicar(u"equipe-confirmar"_s);
    ate([&] { return final.has_value(); });
    // False does not mean that the sharing goes on: the notice below says access has ended. It
    // means that the local history is not final yet.
    EXPECT_EQ(final, false);
    EXPECT_EQ(
        AvisoNoTopo::avisosVisiveis(),
        QStringList{u"O acesso foi encerrado. O histórico está sendo atualizado; tentaremos novamente."_s});
    // One request and no body: the null Json stands for an empty one.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + pendente + u"/tirar"_s), QList<Json>{Json()});

    // The stand-in's whole answer: the local history is final.
    AvisoNoTopo::esconderAvisos();
    const QString id = compartilhar(u"c-final"_s);
    const Json ativa = registro(id);
    std::optional<bool> deNovo;
    auto parandoDeNovo =
        guardarEm(acoes_da_conversa::pararCompartilhamento(navegador.get(), ativa, servicos()), &deNovo);
    clicar(u"equipe-confirmar"_s);
    ate([&] { return deNovo.has_value(); });
    EXPECT_EQ(deNovo, true);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Compartilhamento encerrado."_s});
    EXPECT_EQ(pedidosEm(u"/sala/"_s + id + u"/tirar"_s).size(), 1);
    // The link to the room has to go as well, otherwise the local chat would still be treated as
    // shared.
    EXPECT_FALSE(servicos::chatCompartilhado().salaDe(u"c-final"_s).has_value()) << "private again";

    // Someone who may not stop it: nothing asked, nothing sent.
    Json alheia = ativa;
    // The rest of the record still describes an active share, so this flag alone must stop the
    // action.
    alheia["pode_parar_compartilhar"] = false;
    std::optional<bool> recusa;
    auto recusado =
        guardarEm(acoes_da_conversa::pararCompartilhamento(navegador.get(), alheia, servicos()), &recusa);
    // No button is pressed here, so reaching this result shows that no dialog was waiting for an
    // answer.
    ate([&] { return recusa.has_value(); });
    EXPECT_EQ(recusa, false);
    EXPECT_EQ(painel(), nullptr);
    // The single request is the one from the stop confirmed earlier; the refused call must not add
    // to it.
    EXPECT_EQ(pedidosEm(u"/sala/"_s + id + u"/tirar"_s).size(), 1);
}

TEST_F(AcoesDaSala, TheMenuRunsTheChosenEntryAndHandsExtrasBack) {
    const QString id = novaSala({{"tipo", "canal"}, {"nome", "Geral"}});
    const Json sala = registro(id);
    ItemDoMenu uso;
    uso.rotulo = u"Uso"_s;
    uso.valor = u"uso"_s;
    uso.chave = u"conversa-menu-uso"_s;
    QStringList extras;
    int mudou = 0;
    // Opens the menu on the same record each time and returns the running task, which ends once
    // the chosen entry has been dealt with. Just the change and extras callbacks are given.
    const auto abrir = [&] {
        return acoes_da_conversa::mostrarMenuDaConversa(
            navegador.get(), navegador->mapToGlobal(QPoint(40, 40)), sala, servicos(), {}, [&] { ++mudou; },
            {}, {uso}, [&](QString v) { extras << v; });
    };
    // Waits for the menu and clicks the row as a user would. The ASSERT inside returns from this
    // lambda and not from the test, so a missing row is reported and the test carries on to its
    // next wait.
    const auto escolher = [&](const QString& chave) {
        MenuAberto* menu = nullptr;
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        QWidget* linha = menu->cartao()->findChild<QWidget*>(chave);
        ASSERT_NE(linha, nullptr) << chave.toStdString();
        QTest::mouseClick(linha, Qt::LeftButton);
    };
    auto comExtra = abrir();
    escolher(u"conversa-menu-uso"_s);
    ate([&] { return comExtra.isReady(); });
    // The caller gets back its own value "uso", without the "extra:" prefix the entry carries
    // inside the menu.
    EXPECT_EQ(extras, QStringList{u"uso"_s});

    auto fixando = abrir();
    escolher(u"conversa-menu-fixar"_s);
    ate([&] { return fixando.isReady(); });
    // Pinned, since the record has no `fixada`. The extra entry chosen before must have sent
    // nothing to this path, or the list would hold more than one body.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + id + u"/prefs"_s), (QList<Json>{Json{{"fixada", true}}}));
    EXPECT_EQ(mudou, 1);

    // Chosen after the account switched: nothing runs.
    auto trocado = abrir();
    MenuAberto* menu = nullptr;
    // The menu has to be open before the account changes; otherwise Bruno would be the one who
    // opened it.
    ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
    entrar(kBruno);
    escolher(u"conversa-menu-arquivar"_s);
    ate([&] { return trocado.isReady(); });
    // Still the one request from pinning. Archiving would go to the same path, so a second entry
    // would mean that it ran for the wrong account.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + id + u"/prefs"_s).size(), 1);
}

TEST_F(AcoesDaSala, TheChatHeaderMenuOffersStoppingTheShareOfTheOpenSharedChat) {
    const QString id = compartilhar(u"c-viagem"_s);
    // Called to load the room into the inbox service; the returned record is not needed.
    registro(id);
    const Conversation conversa(u"c-viagem"_s, u"Viagem"_s, u"p1"_s, {}, 1, 1,
                                estado().sessaoDaConta().contaDasConversas());
    // The button is given just the local conversation. Its menu can offer room actions because
    // comSalasDe() adds the service in which compartilhar() linked "c-viagem" to the room.
    auto* botao = new MenuDaConversa(
        {.conversa = conversa},
        menu_conversa::AcoesDoMenu::doSistema().comSalasDe(servicos::chatCompartilhado()), navegador.get());
    botao->show();
    QTest::mouseClick(botao, Qt::LeftButton);
    MenuAberto* menu = nullptr;
    ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
    ASSERT_NE(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-parar"_s), nullptr);
    // A personal share is stopped, not taken out of a team, so the two entries must not appear
    // together.
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-tirar"_s), nullptr);
    // Saves one picture in the light theme and one in the dark, then returns to light so that the
    // theme does not leak into later steps or tests.
    const auto capturar = [&](const QString& nome) {
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar();
            apoio::salvarCaptura(navegador.get(), nome + (escuro ? u"-escuro"_s : u"-claro"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    };
    capturar(u"menu-da-sala"_s);
    // The menu is looked up again after the theme changes instead of reusing the earlier pointer.
    ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
    QTest::mouseClick(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-parar"_s), Qt::LeftButton);
    ate([&] { return noPainel<QPushButton>(u"equipe-confirmar"_s) != nullptr; });
    capturar(u"parar-de-compartilhar"_s);
    clicar(u"equipe-confirmar"_s);
    // The click on the menu started the action, so the test has no task to wait on; the closing
    // notice marks the end.
    ate([&] { return AvisoNoTopo::avisosVisiveis().contains(u"Compartilhamento encerrado."_s); });
    EXPECT_EQ(pedidosEm(u"/sala/"_s + id + u"/tirar"_s).size(), 1);
    EXPECT_EQ(conta.equipes.sala(id)->value("compartilhamento_ativo", Json(true)), false);

    // Sharing ended: the menu no longer offers stopping it.
    QTest::mouseClick(botao, Qt::LeftButton);
    // The menu is built again on opening and must reflect the ended share, although the button
    // still holds the same conversation.
    ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-parar"_s), nullptr);
    menu->fechar();
    girar();
}

TEST_F(AcoesDaSala, TheChatHeaderMenuMovesAPersonalShareIntoAnActiveTeam) {
    const QString id = compartilhar(u"c-viagem"_s);
    registro(id);
    const Conversation conversa(u"c-viagem"_s, u"Viagem"_s, u"p1"_s, {}, 1, 1,
                                estado().sessaoDaConta().contaDasConversas());
    auto* botao = new MenuDaConversa(
        {.conversa = conversa},
        menu_conversa::AcoesDoMenu::doSistema().comSalasDe(servicos::chatCompartilhado()), navegador.get());
    botao->show();
    // Clicks the header button and returns the menu found in the window. A menu that is still open
    // would be found as well, so the previous one must be closed first.
    const auto abrirMenu = [&]() -> MenuAberto* {
        QTest::mouseClick(botao, Qt::LeftButton);
        MenuAberto* menu = nullptr;
        ate([&] { return (menu = navegador->findChild<MenuAberto*>()) != nullptr; });
        return menu;
    };
    // Every team inactive: no entry.
    servicos::equipeEstado().definirParaTeste(
        {ResumoEquipe{.id = aurora, .nome = u"Aurora"_s, .papel = u"dono"_s, .membros = 3, .ativa = false}});
    MenuAberto* menu = abrirMenu();
    EXPECT_EQ(menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-levar"_s), nullptr);
    // Closed and given a turn of the loop to go away, so that the next opening does not find this
    // old menu with its missing entry.
    menu->fechar();
    girar();

    // The same team, with `ativa` left at its default of active: that is the one difference that
    // makes the entry appear.
    servicos::equipeEstado().definirParaTeste(
        {ResumoEquipe{.id = aurora, .nome = u"Aurora"_s, .papel = u"dono"_s, .membros = 3}});
    menu = abrirMenu();
    QWidget* levar = menu->cartao()->findChild<QWidget*>(u"menu-conversa-item-levar"_s);
    ASSERT_NE(levar, nullptr);
    QTest::mouseClick(levar, Qt::LeftButton);
    // The with-whom dialog, team only: the whole team by default.
    ate([&] { return noPainel<QPushButton>(u"com-quem-eq:"_s + aurora + u":todos"_s) != nullptr; });
    // The dialog can also offer a personal share, but this chat already is one, so that choice
    // must be absent.
    EXPECT_EQ(noPainel(u"com-quem-pessoal"_s), nullptr);
    clicar(u"com-quem-confirmar"_s);
    ate([&] { return AvisoNoTopo::avisosVisiveis().contains(u"Conversa levada para Aurora."_s); });
    // The empty `membros` list is what the default choice sends for the whole team; no person is
    // named one by one.
    EXPECT_EQ(corpos("POST", u"/sala/"_s + id + u"/levar"_s),
              (QList<Json>{Json{{"equipe_id", json::js(aurora)}, {"membros", Json::array()}}}));
    // The same room now belongs to Aurora: it was moved, keeping its id, and not copied into a new
    // one.
    EXPECT_EQ(json::formaDeTexto((*conta.equipes.sala(id))["equipe_id"]), aurora);
}

} // namespace
