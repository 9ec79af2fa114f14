// The screens around a shared AI chat: the menu of one message and what its entries send to
// the team-server stand-in, the reply target, withdrawing a waiting prompt, the forward panel,
// and the status bar above the composer.

#include "ui/equipe/acoes_chat_compartilhado.h"
#include "ui/equipe/barra_do_chat_compartilhado.h"

#include "apoio/captura.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_apoio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagem/message_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace equipe_teste;

namespace {

// A missing key gives a null string, which compares equal to an empty one, so callers cannot tell
// an absent field from an empty one. Anything that is not text is turned into its text form.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The result is an object in every case, an empty one when the message has no author or its map is
// something else, so callers can use contains and [] without checking first.
Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

// Flattens the menu into one list that can be compared, with a "|" closing each section. An empty
// section still leaves its bar: copiar, edit and three bars in a row mean one section with two
// entries and two empty ones.
QStringList valores(const QList<SecaoDoMenu>& secoes) {
    QStringList r;
    for (const SecaoDoMenu& s : secoes) {
        for (const ItemDoMenu& i : s.itens)
            r << i.valor.toString();
        r << u"|"_s;
    }
    return r;
}

class AcoesDoCompartilhado : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        Idioma::aplicar(u"pt"_s);
        AvisoNoTopo::esconderAvisos();
        // The shared chat engine lives as long as the process, so it is made anew before and after
        // each test; reply targets and queue places kept by one test would otherwise show in the
        // next.
        partes_da_raiz::refazerChatCompartilhado();
        // Ana owns the team and creates the room, Bruno is a member of both, and Carla belongs to
        // the team but not to the room. The tests on who may delete and on who sees a reply target
        // depend on these roles.
        equipe = conta.equipes.criar(Json{{"nome", "Loja"}},
                                     {{kAna, u"dono"_s}, {kBruno, u"membro"_s}, {kCarla, u"membro"_s}});
        sala = conta.equipes.criarSala(equipe,
                                       Json{{"tipo", "ia"},
                                            {"nome", "Vitrine"},
                                            {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                       kAna);
        daAna = conta.equipes.mensagemNaSala(sala, kAna, u"Qual cor?"_s, u"prompt"_s);
        // The answer is stored under Ana's id like her prompt; its kind, ia, is what makes it an
        // answer. The menu must therefore not offer to report or block Ana because of it.
        daIa = conta.equipes.mensagemNaSala(sala, kAna, u"Azul."_s, u"ia"_s);
        doBruno = conta.equipes.mensagemNaSala(sala, kBruno, u"Prefiro verde"_s, u"prompt"_s);
        navegador = std::make_unique<Navegador>();
        navegador->definirInicio(new QWidget);
        navegador->resize(900, 760);
        navegador->show();
        // The tests begin as Bruno, so doBruno is the person's own message and daAna is someone
        // else's.
        entrarNaSala(kBruno);
    }
    // The window goes first and the events are run before the engine is replaced, because the
    // window's children, such as the status bar, hold a reference to that engine.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        navegador.reset();
        girar();
        partes_da_raiz::refazerChatCompartilhado();
        Idioma::aplicar(u"pt"_s);
        NaContaDaEquipe::TearDown();
    }
    static ChatCompartilhado& chat() { return servicos::chatCompartilhado(); }
    // The local conversation belongs to the account that is signed in, so each call changes
    // conversa, and messages read before it belong to the earlier account's copy. The assertion
    // leaves only this helper, not its caller, so a caller that needs the conversation has to
    // check for a fatal failure itself.
    void entrarNaSala(const QString& quem) {
        entrar(quem);
        const std::optional<Conversation> c =
            aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas()));
        ASSERT_TRUE(c.has_value());
        conversa = c->id;
    }
    // The local copy of a room message, as the last pull left it.
    Message local(const QString& sid) const {
        // The search goes by the room's id, kept as sid in the author map, not by the message's
        // local id. A miss records a failure and answers a blank message, so the test goes on to
        // report instead of stopping on a null.
        for (const Message& m : aguardar(servicos::db().listMessages(conversa)))
            if (textoDe(autorDe(m), "sid") == sid) return m;
        ADD_FAILURE() << "no local copy of " << sid.toStdString();
        return Message(u"-"_s, conversa, u"user"_s, {}, 0, 0);
    }
    // Answers the recorded bodies in the order they were sent. A request without a body becomes a
    // null Json, which lets GET and DELETE be counted with the same helper.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : pedidosEm(caminho))
            if (p.metodo == metodo) r << (p.corpo.isEmpty() ? Json() : json::ler(p.corpo));
        return r;
    }
    largura::Painel* painel() const { return largura::painelAberto(navegador.get()); }
    // Null means either that no panel is open or that it has no such child; the waits around it
    // treat both as not yet.
    template <typename T = QWidget> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    void clicar(const QString& nome) {
        // Panels open from a coroutine, so the button may not exist when the caller asks for the
        // click. It is looked up again after the wait, so the click goes to the button that is
        // there at that moment.
        ate([&] { return noPainel<QPushButton>(nome) != nullptr; });
        noPainel<QPushButton>(nome)->click();
    }
    // Runs one chosen value on a message; answers what reached the caller's callback.
    QStringList agir(const Message& m, const QString& valor, const std::function<void()>& responder = {}) {
        QStringList devolvidas;
        // The task is started but not awaited yet: an action that asks for confirmation stops at
        // its panel, and responder must click there while it is pending. Waiting for the task
        // first would never end. The callback writes to a local list, which is why the function
        // returns only once the task is ready.
        auto tarefa = acoes_chat_compartilhado::agirNaMensagem(
            navegador.get(), m, valor, [&devolvidas](QString v) { devolvidas << v; }, chat());
        if (responder) responder();
        ate([&] { return tarefa.isReady(); });
        girar();
        return devolvidas;
    }

    std::unique_ptr<Navegador> navegador;
    QString equipe, sala, conversa, daAna, daIa, doBruno;
};

TEST_F(AcoesDoCompartilhado, TheMenuFollowsTheMessageAndWhatTheRoomAllows) {
    const Message mensagemDaAna = local(daAna), resposta = local(daIa), minha = local(doBruno);
    Message aindaSemSala(u"m-local"_s, conversa, u"user"_s, {ContentPart::text(u"indo"_s)}, 9, 9);
    // The author map has an id but no sid, which is how a message that has not reached the room is
    // recognised: it is Bruno's own, yet it cannot be answered, reacted to or deleted there.
    aindaSemSala.definirAutor(Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}});
    const QStringList todos{u"fixar"_s, u"encaminhar"_s};
    const QStringList reacoes{
        u"reagir:👍"_s, u"reagir:\u2764\uFE0F"_s, u"reagir:😂"_s, u"reagir:😮"_s, u"reagir:✅"_s, u"reagir:🙏"_s};
    // The recursos column switches fixar and encaminhar, and podeApagar switches apagar. The
    // author decides the rest: edit is for one's own prompt, regenerate for an answer, and report
    // and block for another person's prompt. In the second case recursos is empty, so neither pin
    // nor forward appears although the message is synced.
    const struct {
        const char* nome;
        Message mensagem;
        QStringList recursos;
        bool podeApagar;
        QStringList esperado;
    } casos[] = {
        {"not in the room yet, mine: copy and edit only", aindaSemSala, todos,
         chat().podeApagar(aindaSemSala), QStringList{u"copiar"_s, u"edit"_s, u"|"_s, u"|"_s, u"|"_s}},
        {"my synced prompt",
         minha,
         {},
         true,
         QStringList{u"responder"_s, u"copiar"_s, u"edit"_s, u"|"_s} + reacoes +
             QStringList{u"|"_s, u"apagar"_s, u"|"_s}},
        {"an answer in a room that pins and forwards", resposta, todos, false,
         QStringList{u"responder"_s, u"copiar"_s, u"regenerate"_s, u"fixar"_s, u"encaminhar"_s, u"|"_s} +
             reacoes + QStringList{u"|"_s, u"|"_s}},
        {"another person's prompt",
         mensagemDaAna,
         {u"fixar"_s},
         false,
         QStringList{u"responder"_s, u"copiar"_s, u"fixar"_s, u"|"_s} + reacoes +
             QStringList{u"|"_s, u"denunciar"_s, u"bloquear"_s, u"|"_s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<SecaoDoMenu> secoes =
            acoes_chat_compartilhado::secoesDaMensagem({c.mensagem, kBruno, c.recursos, c.podeApagar});
        EXPECT_EQ(valores(secoes), c.esperado);
    }
    // The block entry names the author; a pinned message is unpinned; the heart's key.
    Message fixada = mensagemDaAna;
    Json autor = autorDe(fixada);
    autor["fixada"] = true;
    fixada.definirAutor(autor);
    // Only the pin resource is given, so the first section is responder, copiar, fixar and the pin
    // entry is at index 2. Its value stays fixar for both directions; the label alone says that it
    // will unpin.
    const QList<SecaoDoMenu> s =
        acoes_chat_compartilhado::secoesDaMensagem({fixada, kBruno, {u"fixar"_s}, false});
    EXPECT_EQ(s[0].itens[2].rotulo, u"Desafixar mensagem");
    EXPECT_EQ(s[2].itens[1].rotulo, u"Bloquear Ana");
    EXPECT_TRUE(s[2].itens[1].perigo);
    EXPECT_EQ(s[1].itens[1].chave, u"compartilhado-reagir-\u2764\uFE0F"_s);
    EXPECT_EQ(s[2].itens[0].chave, u"compartilhado-denunciar"_s);

    // Who may delete: one's own synced prompt; anything for the room's owner or admins.
    EXPECT_TRUE(chat().podeApagar(minha));
    EXPECT_FALSE(chat().podeApagar(mensagemDaAna));
    EXPECT_FALSE(chat().podeApagar(aindaSemSala));
    // Ana created the room and owns the team, so she may delete Bruno's prompt and the answer. The
    // messages are read again through local() because the conversation is now the one of her
    // account.
    entrarNaSala(kAna);
    EXPECT_TRUE(chat().podeApagar(local(doBruno)));
    EXPECT_TRUE(chat().podeApagar(local(daIa)));
    sair();
    // The message can still be read from the local database after signing out, so the refusal
    // comes from there being no account and not from a missing message.
    EXPECT_FALSE(chat().podeApagar(local(daIa)));
}

TEST_F(AcoesDoCompartilhado, EachActionSendsItsOneRequestAndThePulledRoomShowsIt) {
    const qsizetype pullsAntes = corpos("GET", u"/sala/"_s + sala).size();
    // The heart goes with its variation selector and comes back as the message's reaction.
    agir(local(daIa), u"reagir:\u2764\uFE0F"_s);
    EXPECT_EQ(corpos("POST", u"/mensagem/"_s + daIa + u"/reacao"_s),
              (QList<Json>{Json{{"emoji", "\u2764\uFE0F"}}}));
    // A reaction maps the emoji to the list of ids that used it. The key must still have the
    // variation selector U+FE0F, since without it the heart would be a different key from the one
    // the menu sends.
    EXPECT_EQ(autorDe(local(daIa))["reacoes"], (Json{{"\u2764\uFE0F", Json::array({kBruno.toStdString()})}}));
    EXPECT_GT(corpos("GET", u"/sala/"_s + sala).size(), pullsAntes) << "the room was pulled again";
    {
        // The bubble counts it.
        MessageView v;
        // The bubble is filled from the stored copy, not from a message made for the check, so the
        // path from the server's answer to the label's "❤️ 1" is covered whole.
        EntradasDaMensagem e;
        e.mensagem = local(daIa);
        ContextoDaMensagem ctx;
        ctx.idDaConta = kBruno;
        ctx.salaCompartilhada = true;
        v.definir(e, ctx);
        auto* reacoes = v.findChild<QLabel*>(u"reacoes-da-mensagem"_s);
        ASSERT_NE(reacoes, nullptr);
        EXPECT_EQ(reacoes->text(), u"\u2764\uFE0F 1"_s);
    }

    // Pin, then unpin what the room now says is pinned.
    agir(local(daIa), u"fixar"_s);
    EXPECT_TRUE(autorDe(local(daIa))["fixada"] == true);
    // The same value now unpins because the message is read again after the pull and says that it
    // is pinned; passing the earlier copy would send fixada true a second time. Once unpinned, the
    // key is gone from the copy, not set to false.
    agir(local(daIa), u"fixar"_s);
    EXPECT_EQ(corpos("POST", u"/mensagem/"_s + daIa + u"/fixar"_s),
              (QList<Json>{Json{{"fixada", true}}, Json{{"fixada", false}}}));
    EXPECT_FALSE(autorDe(local(daIa)).contains("fixada"));

    // Deleting one's own prompt after the confirmation; the copy leaves the conversation.
    agir(local(doBruno), u"apagar"_s, [&] { clicar(u"equipe-confirmar"_s); });
    EXPECT_EQ(corpos("DELETE", u"/mensagem/"_s + doBruno).size(), 1);
    for (const Message& m : aguardar(servicos::db().listMessages(conversa)))
        EXPECT_NE(textoDe(autorDe(m), "sid"), doBruno);

    // A report with its reason in Portuguese, then the thanks.
    agir(local(daAna), u"denunciar"_s, [&] { clicar(u"compartilhado-motivo-Spam"_s); });
    EXPECT_EQ(corpos("POST", u"/mensagem/"_s + daAna + u"/denunciar"_s),
              (QList<Json>{Json{{"motivo", "Spam"}}}));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Denúncia enviada ao dono da equipe. Obrigado por avisar."_s});
    // Notices stay visible for a while, and the checks compare the whole list, so the thanks must
    // be cleared before the next action adds its own.
    AvisoNoTopo::esconderAvisos();

    // Blocking acts at once.
    agir(local(daAna), u"bloquear"_s);
    EXPECT_EQ(corpos("POST", u"/bloqueio"_s),
              (QList<Json>{Json{{"user_id", json::js(kAna)}, {"bloquear", true}}}));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Pessoa bloqueada."_s});

    // Copy: the text people may see; edit and regenerate go back to the chat screen.
    agir(local(daIa), u"copiar"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Azul.");
    // The action itself sends nothing for regenerate: it hands the value to the callback, which is
    // what agir answers, and the chat screen does the work.
    EXPECT_EQ(agir(local(daIa), u"regenerate"_s), QStringList{u"regenerate"_s});
}

TEST_F(AcoesDoCompartilhado, WhatCannotBeDoneSendsNothingAndSaysSoInThePersonsLanguage) {
    (*conta.equipes.sala(sala))["recursos_mensagens"] = Json::array({"responder"});
    // The engine works from the last room answer it was given, so it has to pull again to learn
    // that only replies are allowed now. Without this it would still go by the earlier list of
    // resources.
    aguardar(chat().sincronizar(sala));
    const qsizetype antes = conta.servidor.pedidos().size();
    Message semSala(u"m-local"_s, conversa, u"user"_s, {ContentPart::text(u"indo"_s)}, 9, 9);
    const struct {
        const char* nome;
        const char* idioma;
        Message mensagem;
        QString valor;
        QString aviso;
    } casos[] = {
        {"a pin the room does not allow", "ja", local(daIa), u"fixar"_s,
         u"操作を完了できませんでした。もう一度お試しください。"_s},
        {"a reaction to a message not in the room", "pt", semSala, u"reagir:👍"_s,
         u"Não foi possível concluir esta ação. Tente de novo."_s},
        {"deleting another person's message", "es", local(daAna), u"apagar"_s,
         u"No se pudo completar esta acción. Inténtalo de nuevo."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        Idioma::aplicar(QString::fromLatin1(c.idioma));
        // Of these cases only the deletion opens a confirmation, so only there is a click due. The
        // refusal of another person's message comes after the click, and a click awaited in the
        // other cases would never find its button.
        agir(c.mensagem, c.valor, [&] {
            if (c.valor == u"apagar") clicar(u"equipe-confirmar"_s);
        });
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{c.aviso});
    }
    Idioma::aplicar(u"pt"_s);
    // Refused by the server: the same one notice.
    AvisoNoTopo::esconderAvisos();
    conta.falhar("POST", u"/v1/zu/equipe/mensagem/"_s + daIa + u"/reacao"_s, {500});
    agir(local(daIa), u"reagir:👍"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Não foi possível concluir esta ação. Tente de novo."_s});
    // Looks at the requests recorded since antes and rules out pins and deletions only; the
    // reaction answered with 500 was really sent and is allowed to be there.
    for (qsizetype i = antes; i < conta.servidor.pedidos().size(); ++i) {
        const apoio::PedidoGravado& p = conta.servidor.pedidos()[i];
        EXPECT_FALSE(p.caminho.contains(u"/fixar"_s) || p.metodo == "DELETE") << p.caminho.toStdString();
    }
    // Signed out: nothing is sent and nothing is said.
    AvisoNoTopo::esconderAvisos();
    sair();
    // The count is taken after signing out, so that a request made by signing out itself would not
    // be charged to the reaction.
    const qsizetype fora = conta.servidor.pedidos().size();
    agir(local(daIa), u"reagir:👍"_s);
    EXPECT_EQ(conta.servidor.pedidos().size(), fora);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(AcoesDoCompartilhado, AReplyTargetGoesWithTheNextPromptOfTheSameAccountOnly) {
    // Replying does two things: the engine keeps the target for the conversation, and the screen
    // gets responder_compartilhado back.
    EXPECT_EQ(agir(local(daAna), u"responder"_s), QStringList{u"responder_compartilhado"_s});
    EXPECT_EQ(chat().respostaPendente(conversa), daAna);
    // Another account on this desktop does not see it.
    entrar(kCarla);
    // The target is kept per account as well as per conversation: Carla asks about the very same
    // conversation and gets none, and signing in as Bruno again finds his target untouched.
    EXPECT_EQ(chat().respostaPendente(conversa), QString());
    entrar(kBruno);
    EXPECT_EQ(chat().respostaPendente(conversa), daAna);

    Message pedido(u"m-resposta"_s, conversa, u"user"_s, {ContentPart::text(u"Verde-água?"_s)}, 50, 50);
    pedido.status = QString::fromLatin1(models::statusNaFila);
    aguardar(servicos::db().upsertMessage(pedido));
    // The task is held in a variable and not waited for to its end; the test goes on as soon as
    // the request is recorded. The prompt was saved with the queue status first, as it would be
    // when it leaves the composer.
    auto levando = chat().levarAFila(conversa, pedido, Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}});
    ate([&] { return !corpos("POST", u"/sala/"_s + sala + u"/mensagens"_s).isEmpty(); });
    const Json enviado = corpos("POST", u"/sala/"_s + sala + u"/mensagens"_s).first();
    EXPECT_EQ(enviado["responde_a"], json::js(daAna));
    // The cid is the prompt's local id, which is how the room's copy is matched to the local
    // message further down.
    EXPECT_EQ(enviado["cid"], "m-resposta");
    // The target is spent by the prompt that carries it; if it stayed, the next prompt would
    // answer the same message again.
    ate([&] { return chat().respostaPendente(conversa).isEmpty(); });
    // The room's copy says what it answers.
    bool achou = false;
    for (const Json& m : conta.equipes.mensagens[sala])
        if (textoDe(m, "cid") == u"m-resposta") achou = textoDe(m, "responde_a") == daAna;
    EXPECT_TRUE(achou);
    // Not synced: no target; a target can be given up.
    chat().responderAMensagem(Message(u"x"_s, conversa, u"user"_s, {}, 1, 1));
    // The message has no author map and so no sid: there is nothing in the room to point at, and
    // the request leaves no target instead of keeping a local id that the server does not know.
    EXPECT_EQ(chat().respostaPendente(conversa), QString());
    chat().responderAMensagem(local(daIa));
    chat().cancelarResposta(conversa);
    EXPECT_EQ(chat().respostaPendente(conversa), QString());
    avancar(60'000);
    girar();
}

TEST_F(AcoesDoCompartilhado, WithdrawingAWaitingPromptRemovesItWhenTheQueueLetItGo) {
    // A 404 counts as withdrawn, since the queue no longer has the request and that is what the
    // person wanted. A 500 leaves it unknown whether the queue still holds it, so the message must
    // stay on the screen.
    const struct {
        const char* nome;
        std::optional<int> falha;
        bool retirado;
    } casos[] = {
        {"withdrawn", std::nullopt, true},
        {"already gone from the queue", 404, true},
        {"the server failed", 500, false},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new id in each round, fila-1 to fila-3, keeps the one-request check and the search for
        // the message from counting an earlier case.
        const QString fid = u"fila-"_s + QString::number(++n);
        Message pedido(u"m-"_s + fid, conversa, u"user"_s, {ContentPart::text(u"espera"_s)}, 60 + n, 60 + n);
        pedido.status = QString::fromLatin1(models::statusNaFila);
        // The fid in the author map ties the local message to its place in the server's queue; it
        // is what the DELETE is addressed to, as the message has no room id yet.
        pedido.definirAutor(Json{{"id", json::js(kBruno)}, {"fid", json::js(fid)}});
        aguardar(servicos::db().upsertMessage(pedido));
        // The queue holds the request unless it is already gone.
        if (c.falha != 404)
            conta.equipes.pedidos.append(Json{{"id", json::js(fid)},
                                              {"sala_id", json::js(sala)},
                                              {"mensagem_id", ""},
                                              {"autor_id", json::js(kBruno)},
                                              {"estado", "na_fila"},
                                              {"resposta_id", ""}});
        if (c.falha == 500) conta.falhar("DELETE", u"/v1/zu/equipe/fila/"_s + fid, {500});
        EXPECT_EQ(aguardar(chat().cancelarPedido(pedido)), c.retirado);
        EXPECT_EQ(pedidosEm(u"/fila/"_s + fid).size(), 1);
        bool ficou = false;
        for (const Message& m : aguardar(servicos::db().listMessages(conversa)))
            ficou = ficou || m.id == pedido.id;
        EXPECT_EQ(ficou, !c.retirado);
    }
}

TEST_F(AcoesDoCompartilhado, TheForwardPanelListsOnlyOtherRoomsOfPeopleAndSendsTheChosenOne) {
    // One room for each reason to be left out, beside one that fits: Velha is archived, Outra IA
    // is an AI room although Bruno is in it, and the message's own room is there from the setup.
    // Only Geral can be listed.
    const QString geral = conta.equipes.criarSala(equipe, Json{{"tipo", "canal"}, {"nome", "Geral"}}, kAna);
    const QString velha = conta.equipes.criarSala(
        equipe, Json{{"tipo", "canal"}, {"nome", "Velha"}, {"arquivada_sala", true}}, kAna);
    const QString outraIa = conta.equipes.criarSala(
        equipe, Json{{"tipo", "ia"}, {"nome", "Outra IA"}, {"membros", Json::array({json::js(kBruno)})}},
        kBruno);
    (void)outraIa;
    // The forward is started directly and not through the menu, and its task stays pending while
    // the panel is open; it is ready only once a room is chosen or the panel is closed.
    auto encaminhando = acoes_chat_compartilhado::_encaminhar(navegador.get(), local(daIa), chat());
    ate([&] { return noPainel(u"encaminhar-mensagem"_s) != nullptr; });
    QStringList listadas;
    // The 16 is the length of the prefix "encaminhar-para-", so what is left of the button's name
    // is the room's id. A change to the prefix has to change this number too.
    for (QPushButton* b : painel()->findChildren<QPushButton*>())
        if (b->objectName().startsWith(u"encaminhar-para-"_s)) listadas << b->objectName().mid(16);
    EXPECT_EQ(listadas, QStringList{geral}) << "not this room, not an AI room, not an archived one";
    EXPECT_EQ(noPainel<QLabel>(u"encaminhar-nome"_s)->textFormat(), Qt::PlainText);
    apoio::salvarCaptura(painel(), u"encaminhar-mensagem-claro"_s);
    clicar(u"encaminhar-para-"_s + geral);
    ate([&] { return encaminhando.isReady(); });
    const QList<Json> enviados = corpos("POST", u"/mensagem/"_s + daIa + u"/encaminhar"_s);
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(enviados[0]["destino"], json::js(geral));
    EXPECT_TRUE(textoDe(enviados[0], "cid").startsWith(u"f_"_s));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Mensagem encaminhada."_s});
    (void)velha;

    // With nothing to forward to, the panel says so.
    for (const QString& id : conta.equipes.salas.keys())
        if (id != sala) conta.equipes.salas.remove(id);
    auto vazio = acoes_chat_compartilhado::_encaminhar(navegador.get(), local(daIa), chat());
    ate([&] { return noPainel<QLabel>(u"encaminhar-vazio"_s) != nullptr; });
    EXPECT_EQ(noPainel<QLabel>(u"encaminhar-vazio"_s)->text(),
              u"Nenhuma conversa disponível para encaminhar.");
    // Closing without choosing must also finish the task; otherwise the coroutine would go on
    // waiting after its panel has gone.
    painel()->fechar();
    ate([&] { return vazio.isReady(); });
}

TEST_F(AcoesDoCompartilhado, AQuotedMessageIsFoundByItsRoomId) {
    const QList<Message> mensagens = aguardar(servicos::db().listMessages(conversa));
    EXPECT_EQ(acoes_chat_compartilhado::mensagemCitadaDoCompartilhado(daIa, mensagens)->text(), u"Azul.");
    // An empty id is answered with none and not compared, since a message without a room id also
    // reads as empty and could be taken for the quoted one.
    EXPECT_FALSE(acoes_chat_compartilhado::mensagemCitadaDoCompartilhado(QString(), mensagens).has_value());
    EXPECT_FALSE(acoes_chat_compartilhado::mensagemCitadaDoCompartilhado(u"outra"_s, mensagens).has_value());
}

// The bar over the open shared chat: the test is the screen, with the room's live state
// given through the engine as a room answer would give it.
class BarraDoCompartilhado : public AcoesDoCompartilhado {
public:
    void SetUp() override {
        AcoesDoCompartilhado::SetUp();
        // The assertion on the conversation only leaves the helper that makes it, so the failure
        // is checked here before a bar is built on an empty conversation id.
        if (HasFatalFailure()) return;
        // The bar gets two callbacks, one for the open conversation and one for its messages read
        // from the database at that moment. The window is its parent and destroys it, so the
        // pointer is not deleted here and is not valid after the base's TearDown resets the
        // window.
        barra =
            new BarraDoChatCompartilhado(chat(),
                                         {[this] { return std::optional(conversa); },
                                          [this] { return aguardar(servicos::db().listMessages(conversa)); }},
                                         navegador.get());
        barra->resize(700, 120);
        barra->show();
        barra->definirConversa(conversa);
    }
    // A room answer with only live state.
    void estado(Json extra) {
        // The empty list of messages makes this an answer that adds none; the extra keys are
        // copied beside it. Inside this class the name hides the estado() that the base uses for
        // the application's state.
        Json r{{"mensagens", Json::array()}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
        aguardar(chat().aplicar(sala, r));
        girar();
    }
    // The flag digitando is true for someone recording too, so estado is what tells the two apart.
    // The last value is the number of seconds the presence still counts: 5 unless given, and 0 for
    // one already past.
    static Json presenca(const char* nome, const char* estado, double por = 5) {
        return Json{{"nome", nome}, {"estado", estado}, {"digitando", true}, {"digitando_por", por}};
    }
    BarraDoChatCompartilhado* barra = nullptr;
};

TEST_F(BarraDoCompartilhado, RecordingThenTypingThenTheAiAndTheWaitingPrompts) {
    // The answer lists Ana before Carla, yet the bar puts recording first, then typing, then the
    // AI. Ana and Davi share one line in the plural, and Eva, with 0 seconds left, is not named.
    estado({{"presenca", Json::array({presenca("Ana", "digitando"), presenca("Carla", "gravando"),
                                      presenca("Davi", "digitando"), presenca("Eva", "digitando", 0)})},
            {"fila",
             Json::array({Json{{"estado", "rodando"}, {"autor_nome", "Ana"}, {"resposta_id", "r-1"}}})}});
    EXPECT_EQ(barra->linhas(), (QStringList{u"Carla gravando áudio…"_s, u"Ana, Davi estão digitando…"_s,
                                            u"A IA está respondendo a Ana · IA pensando…"_s}))
        << "a presence whose deadline passed counts for nothing";
    EXPECT_TRUE(barra->isVisible());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        barra->reconstruir();
        girar();
        apoio::salvarCaptura(barra,
                             escuro ? u"barra-compartilhado-escuro"_s : u"barra-compartilhado-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // One typing person; the deadlines run out and the lines go.
    estado({{"presenca", Json::array({presenca("Ana", "digitando", 2)})}, {"fila", Json::array()}});
    EXPECT_EQ(barra->linhas(), QStringList{u"Ana está digitando…"_s});
    // The presence was given 2 seconds, which is 2000 milliseconds, so one more puts it past its
    // deadline. The bar is then rebuilt by hand, which recomputes its lines against the moved
    // clock without a new room answer.
    avancar(2'001);
    barra->reconstruir();
    EXPECT_TRUE(barra->linhas().isEmpty());
    // With no line left the bar hides itself, so it takes no space above the composer.
    EXPECT_FALSE(barra->isVisible());

    // My waiting prompts: the first in line without a running AI shows nothing; third shows
    // its place and a way to withdraw it.
    const struct {
        const char* nome;
        int posicao;
        bool iaRodando;
        QStringList esperado;
    } casos[] = {
        {"first, nobody answering", 1, false, {}},
        {"third", 3, false, {u"Seu pedido espera a vez · posição 3"_s}},
        {"place unknown while the AI answers",
         0,
         true,
         {u"A IA está respondendo a Ana · IA pensando…"_s, u"Seu pedido espera a vez"_s}},
    };
    Message pedido(u"m-espera"_s, conversa, u"user"_s, {ContentPart::text(u"e agora?"_s)}, 90, 90);
    pedido.status = QString::fromLatin1(models::statusNaFila);
    pedido.definirAutor(Json{{"id", json::js(kBruno)}, {"fid", "fila-9"}});
    aguardar(servicos::db().upsertMessage(pedido));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The place is set before the room answer is applied, because that answer is what makes
        // the bar refresh; set afterwards, the lines would still be those of the previous case.
        chat().definirPosicaoNaFilaParaTeste(u"fila-9"_s, c.posicao);
        // Position 1 with nobody running gives no line, 3 gives the line with its number, and 0
        // stands for an unknown place, so the line appears without a number below the one about
        // the AI.
        estado({{"fila", c.iaRodando ? Json::array({Json{{"estado", "rodando"}, {"autor_nome", "Ana"}}})
                                     : Json::array()}});
        EXPECT_EQ(barra->linhas(), c.esperado);
        // The button to withdraw goes with the waiting line: where nothing is shown there is
        // nothing to press. Its name ends in the message's local id, which keeps several waiting
        // prompts apart.
        EXPECT_EQ(barra->findChild<QPushButton*>(u"compartilhado-cancelar-pedido-m-espera"_s) != nullptr,
                  !c.esperado.isEmpty());
    }
    conta.equipes.pedidos.append(Json{{"id", "fila-9"},
                                      {"sala_id", json::js(sala)},
                                      {"mensagem_id", ""},
                                      {"autor_id", json::js(kBruno)},
                                      {"estado", "na_fila"},
                                      {"resposta_id", ""}});
    barra->findChild<QPushButton*>(u"compartilhado-cancelar-pedido-m-espera"_s)->click();
    ate([&] { return !pedidosEm(u"/fila/fila-9"_s).isEmpty(); });
    EXPECT_EQ(pedidosEm(u"/fila/fila-9"_s).first().metodo, "DELETE");
    // The click returns before the work is over, so the database is read again until the message
    // is gone; it is removed only after the server has answered.
    ate([&] {
        for (const Message& m : aguardar(servicos::db().listMessages(conversa)))
            if (m.id == u"m-espera") return false;
        return true;
    });
}

TEST_F(BarraDoCompartilhado, TheReplyTargetShowsWithAWayOut) {
    chat().responderAMensagem(local(daIa));
    girar();
    // The line shows the text of the message being answered, looked up from the target's room id,
    // and not the id itself.
    EXPECT_EQ(barra->linhas(), QStringList{u"Azul."_s});
    auto* fechar = barra->findChild<QToolButton*>(u"compartilhado-cancelar-resposta"_s);
    ASSERT_NE(fechar, nullptr);
    EXPECT_EQ(fechar->toolTip(), u"Cancelar resposta");
    fechar->click();
    girar();
    // The button must clear the target in the engine as well as the line; with the line alone
    // gone, the next prompt would still go out as a reply.
    EXPECT_EQ(chat().respostaPendente(conversa), QString());
    EXPECT_TRUE(barra->linhas().isEmpty());
}

TEST(QuemLeuAMinhaUltima, FirstNamesOfWhoSawItUntilALaterPrompt) {
    const QString eu = u"eu"_s;
    const auto msg = [](const char* id, const char* papel, const char* autor, qint64 ordem,
                        bool naFila = false) {
        Message m(QString::fromLatin1(id), u"c"_s, QString::fromLatin1(papel), {ContentPart::text(u"t"_s)}, 1,
                  1);
        // A null author leaves the message without an author map, as with the assistant's message
        // below, which also means no order. The sid repeats the local id, as the two need not
        // differ for this check.
        if (autor) m.definirAutor(Json{{"id", autor}, {"sid", id}, {"ordem", ordem}});
        if (naFila) m.status = QString::fromLatin1(models::statusNaFila);
        return m;
    };
    // Names are cleaned and cut to the first one, so "  Ana   Maria " gives Ana. The person's own
    // reading, 9, is beyond all the orders used and must not be listed, and the AI's entry is a
    // bare number instead of an object, which has to be passed over without failing.
    const Json estado{
        {"sala",
         {{"pessoas",
           Json::array({Json{{"id", "eu"}, {"nome", "Eu Mesmo"}},
                        Json{{"id", "ana"}, {"nome", "  Ana   Maria "}}, Json{{"id", "bia"}, {"nome", "Bia"}},
                        Json{{"id", "ia"}, {"nome", "IA"}}})}}},
        {"leituras", {{"ana", {{"vista", 5}}}, {"bia", {{"vista", 3}}}, {"eu", {{"vista", 9}}}, {"ia", 7}}}};
    // Someone has seen the message when vista is at least its order. At order 4 Ana's 5 is enough
    // and Bia's 3 is not; at 3 both count, since equal is enough; at 6 neither does. Order 0 means
    // that the room has not placed the message yet: every reading would pass the comparison, so it
    // has to be ruled out first.
    const struct {
        const char* nome;
        QList<Message> mensagens;
        QStringList esperado;
    } casos[] = {
        {"seen by Ana only", {msg("a", "user", "eu", 4), msg("b", "assistant", nullptr, 0)}, {u"Ana"_s}},
        {"seen by both", {msg("a", "user", "eu", 3)}, {u"Ana"_s, u"Bia"_s}},
        {"a later prompt of someone else hides it",
         {msg("a", "user", "eu", 3), msg("b", "user", "ana", 4)},
         {}},
        {"still waiting: the one before counts",
         {msg("a", "user", "eu", 3), msg("b", "user", "eu", 0, true)},
         {}},
        {"no order yet", {msg("a", "user", "eu", 0)}, {}},
        {"nobody reached it", {msg("a", "user", "eu", 6)}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(BarraDoChatCompartilhado::quemLeuAMinhaUltima(c.mensagens, estado, eu), c.esperado);
    }
}

} // namespace
