/*
 * Builds the menu of actions for one message of a shared chat and carries out the one chosen.
 * abrirAcoesDoCompartilhado shows the sections from secoesDaMensagem, then hands the chosen item's
 * text value to agirNaMensagem, so the value strings are the contract between the two. Reply and
 * copy happen at once, values unknown here go back to the caller through aoAgir, and the rest
 * become coroutines run by executarAcaoCompartilhada, which turns a failure into a notice. Waits
 * can outlast the screen or the sign-in, so a Guarda taken at the start is asked again before
 * later steps. The ChatCompartilhado is held by reference or pointer throughout and must outlive
 * the action.
 */
#include "ui/equipe/acoes_chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/conversa_da_caixa.h"
#include "equipe/equipe_estado.h"
#include "plataforma/recursos.h"
#include "sync/zu_sync.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/equipe/acoes_da_conversa.h"
#include "ui/equipe/equipe_page.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace acoes_chat_compartilhado {

namespace {

// A missing field reads as "", so callers test for emptiness instead of presence.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Falls back to an empty object when there is no author or its map is not an object, which lets
// textoDe be called on the result without a check.
Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

// The account a menu opened for; every later step needs it still signed in.
struct Guarda {
    // Turns null if the widget is destroyed during a wait.
    QPointer<QWidget> tela;
    // Captured when the Guarda is built, since callers give only the widget. A Guarda built after
    // a wait would therefore describe the account of that later moment.
    ContextoDaContaApi::Captura conta = EquipeApi::contexto().capturar();
    bool mostrada() const { return tela && tela->isVisible(); }
    // An empty account id never counts as the same account. This check alone guards requests that
    // may go on after the screen is hidden; vale() also demands a visible screen and guards what
    // is shown.
    bool mesmaConta() const { return !conta.idDaConta.isEmpty() && EquipeApi::contexto().atual(conta); }
    bool vale() const { return mostrada() && mesmaConta(); }
};

ItemDoMenu item(const QString& rotulo, const char* icone, const QString& valor, bool perigo = false,
                std::optional<QString> chave = std::nullopt) {
    ItemDoMenu i;
    i.rotulo = rotulo;
    i.icone = QString::fromLatin1(icone);
    i.valor = valor;
    i.perigo = perigo;
    // The default key comes from the value: "copiar" gives "compartilhado-copiar". Reactions pass
    // their own key, because their value contains a colon prefix.
    i.chave = chave ? chave : std::optional(u"compartilhado-"_s + valor);
    return i;
}

} // namespace

// Looks the Portuguese text up in a small table of its own and leaves whatever is not there to
// idioma::t.
QString textoAcaoCompartilhada(const QString& portugues) {
    static const struct {
        const char16_t* pt;
        const char16_t* en;
        const char16_t* ja;
        const char16_t* es;
    } tabela[] = {
        {u"Mensagem indisponível", u"Message unavailable", u"メッセージを表示できません",
         u"Mensaje no disponible"},
        {u"Cancelar resposta", u"Cancel reply", u"返信をキャンセル", u"Cancelar respuesta"},
        {u"Nenhuma conversa disponível para encaminhar.", u"No conversation is available for forwarding.",
         u"転送できる会話がありません。", u"No hay conversaciones disponibles para reenviar."},
        {u"Mensagem encaminhada.", u"Message forwarded.", u"メッセージを転送しました。",
         u"Mensaje reenviado."},
        {u"Não foi possível concluir esta ação. Tente de novo.",
         u"Could not complete this action. Try again.",
         u"操作を完了できませんでした。もう一度お試しください。",
         u"No se pudo completar esta acción. Inténtalo de nuevo."},
    };
    for (const auto& e : tabela) {
        // The whole text is the key, so a caller's literal must match its row character for
        // character or the row's translations are missed.
        if (portugues != QStringView(e.pt)) continue;
        const QString& codigo = Idioma::codigo();
        if (codigo == u"en") return QString::fromUtf16(e.en);
        if (codigo == u"ja") return QString::fromUtf16(e.ja);
        if (codigo == u"es") return QString::fromUtf16(e.es);
        // A language code other than en, ja or es gets the Portuguese text for the rows of this
        // table.
        return portugues;
    }
    return idioma::t(portugues);
}

// The order here is the order in the menu. Each string is also what gets sent as the reaction, so
// the heart's U+FE0F is part of its identity.
const QStringList& reacoes() {
    static const QStringList r{u"👍"_s, u"\u2764\uFE0F"_s, u"😂"_s, u"😮"_s, u"✅"_s, u"🙏"_s};
    return r;
}

// Decides which actions a message offers. Another person's synchronized message, for example, gets
// reply, copy, the six reactions, report and block, plus pin and forward if the conversation's
// recursos include them.
QList<SecaoDoMenu> secoesDaMensagem(const CondicoesDaMensagem& c) {
    const Message& m = c.mensagem;
    const Json autor = autorDe(m);
    // Without a sid the message can't be named to the server, so the actions that refer to it by
    // sid are left out.
    const bool sincronizada = !textoDe(autor, "sid").isEmpty();
    const QString autorId = textoDe(autor, "id");
    // The test for an empty c.eu matters: without it, a message lacking an author id would match
    // "" == "" and be offered for editing.
    const bool minha = m.role == u"user" && !c.eu.isEmpty() && autorId == c.eu;
    SecaoDoMenu primeira, segunda, terceira;
    if (sincronizada) primeira.itens << item(idioma::t(u"Responder"_s), "desfazer", u"responder"_s);
    primeira.itens << item(idioma::t(u"Copiar texto"_s), "copiar", u"copiar"_s);
    // "edit", like "regenerate" below, has no branch in agirNaMensagem and reaches the caller
    // through aoAgir.
    if (minha) primeira.itens << item(idioma::t(u"Editar e reenviar"_s), "editar", u"edit"_s);
    if (sincronizada && m.role == u"assistant")
        primeira.itens << item(idioma::t(u"Regenerar resposta"_s), "regenerar", u"regenerate"_s);
    if (sincronizada && c.recursos.contains(u"fixar"_s)) {
        // The field is looked for before it is indexed, and a value other than true reads as not
        // pinned.
        const bool fixada = json::campo(autor, "fixada") && autor["fixada"] == true;
        primeira.itens << item(idioma::t(fixada ? u"Desafixar mensagem"_s : u"Fixar mensagem"_s), "fixar",
                               u"fixar"_s);
    }
    if (sincronizada && c.recursos.contains(u"encaminhar"_s))
        primeira.itens << item(idioma::t(u"Encaminhar mensagem"_s), "avancar", u"encaminhar"_s);
    if (sincronizada)
        for (const QString& emoji : reacoes())
            segunda.itens << item(emoji, "gostei", u"reagir:"_s + emoji, false,
                                  u"compartilhado-reagir-"_s + emoji);
    // Blocking sends the author's id, so an author without one gets neither item. The role test
    // keeps assistant answers out.
    if (sincronizada && !minha && m.role == u"user" && !autorId.isEmpty()) {
        terceira.itens << item(idioma::t(u"Denunciar mensagem"_s), "relatar", u"denunciar"_s, false,
                               u"compartilhado-denunciar"_s);
        terceira.itens << item(idioma::t(u"Bloquear"_s) + u' ' + textoDe(autor, "nome"), "cancelar",
                               u"bloquear"_s, true);
    }
    // Depends on podeApagar alone, so it may appear even for a message without a sid.
    if (c.podeApagar) terceira.itens << item(idioma::t(u"Apagar para todos"_s), "lixeira", u"apagar"_s, true);
    // Three sections are returned in every case; the second and third may be empty.
    return {primeira, segunda, terceira};
}

std::optional<Message> mensagemCitadaDoCompartilhado(const QString& sid, const QList<Message>& mensagens) {
    // Messages without a sid read as "", so an empty search would otherwise return the first of
    // them as the quoted one.
    if (sid.isEmpty()) return std::nullopt;
    for (const Message& m : mensagens)
        if (textoDe(autorDe(m), "sid") == sid) return m;
    return std::nullopt;
}

// Runs one action and swallows whatever it throws, so the caller can't tell success from failure.
// The action is taken by value on purpose: a lambda coroutine reads its captures from the closure,
// which must stay alive in this frame until the wait ends.
QCoro::Task<> executarAcaoCompartilhada(QWidget* contexto, std::function<QCoro::Task<>()> acao) {
    // The action may outlive the widget, so the raw pointer is not used after the wait.
    const QPointer<QWidget> tela(contexto);
    try {
        co_await acao();
    } catch (...) {
        depuracao::escrever(u"[equipe] ação na mensagem: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        if (tela && tela->isVisible())
            AvisoNoTopo::avisarNoTopo(
                tela, textoAcaoCompartilhada(u"Não foi possível concluir esta ação. Tente de novo."_s));
    }
}

QCoro::Task<> abrirAcoesDoCompartilhado(QWidget* contexto, Message mensagem,
                                        std::function<void(QString)> aoAgir, QPoint global,
                                        ChatCompartilhado& compartilhado) {
    const Guarda g{contexto};
    // With nobody signed in, no menu opens.
    if (g.conta.idDaConta.isEmpty()) co_return;
    CondicoesDaMensagem c{mensagem, g.conta.idDaConta, compartilhado.recursosDe(mensagem.conversationId),
                          compartilhado.podeApagar(mensagem)};
    auto abrindo = menuComSecoes(contexto, global, secoesDaMensagem(c));
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    // Ends quietly when nothing was chosen. The account is checked here because agirNaMensagem
    // takes a fresh capture, which would not notice a switch made while the menu was open.
    if (!escolha || !g.vale()) co_return;
    co_await agirNaMensagem(contexto, std::move(mensagem), escolha->toString(), std::move(aoAgir),
                            compartilhado);
}

// Maps a menu value to its action. Branches that only assign `acao` start nothing themselves; the
// call at the end runs them with the shared error handling.
QCoro::Task<> agirNaMensagem(QWidget* contexto, Message mensagem, QString valor,
                             std::function<void(QString)> aoAgir, ChatCompartilhado& compartilhado) {
    const Guarda g{contexto};
    if (g.conta.idDaConta.isEmpty()) co_return;
    ChatCompartilhado* chat = &compartilhado;
    const QString sid = textoDe(autorDe(mensagem), "sid");
    // Holds its own copy of the guard, so it still works after a wait, and stays silent if the
    // screen is gone or the account changed.
    const auto avisar = [g](const QString& texto) {
        if (g.vale()) AvisoNoTopo::avisarNoTopo(g.tela, texto);
    };
    std::function<QCoro::Task<>()> acao;
    if (valor.startsWith(u"reagir:"_s)) {
        // Drops the seven characters of "reagir:", so "reagir:👍" leaves "👍".
        acao = [chat, mensagem, emoji = valor.mid(7)] { return chat->reagir(mensagem, emoji); };
    } else if (valor == u"responder") {
        // The message is handed to the chat before aoAgir is told, so the callback runs with the
        // reply already set.
        compartilhado.responderAMensagem(mensagem);
        if (aoAgir) aoAgir(u"responder_compartilhado"_s);
        co_return;
    } else if (valor == u"copiar") {
        QGuiApplication::clipboard()->setText(contexto_interno::textoPublicoDoModelo(mensagem.text()));
        co_return;
    } else if (valor == u"fixar") {
        acao = [chat, mensagem] { return chat->fixar(mensagem); };
    } else if (valor == u"encaminhar") {
        acao = [contexto, chat, mensagem] { return _encaminhar(contexto, mensagem, *chat); };
    } else if (valor == u"denunciar") {
        acao = [g, sid, avisar]() -> QCoro::Task<> {
            QList<dialogos_da_gaveta::BotaoDoDialogo> botoes;
            // The label is translated but the value stays in Portuguese, so the server receives
            // the same reason whatever the interface language.
            for (const QString& motivo :
                 {u"Ofensiva ou abusiva"_s, u"Spam"_s, u"Conteúdo impróprio"_s, u"Outro motivo"_s})
                botoes << dialogos_da_gaveta::BotaoDoDialogo{idioma::t(motivo), QVariant(motivo),
                                                             u"compartilhado-motivo-"_s + motivo};
            auto perguntando = dialogos_da_gaveta::perguntar(
                g.tela, idioma::t(u"Por que você está denunciando?"_s), {}, std::move(botoes));
            const std::optional<QVariant> motivo = co_await std::move(perguntando);
            // Only the account matters from here: a report already chosen is still sent if the
            // screen was hidden meanwhile.
            if (!motivo || !g.mesmaConta()) co_return;
            auto pedido = EquipeApi::pedir("POST", u"/mensagem/"_s + ZuSync::segmento(sid) + u"/denunciar"_s,
                                           Json{{"motivo", json::utf8(motivo->toString())}});
            co_await std::move(pedido);
            avisar(idioma::t(u"Denúncia enviada ao dono da equipe. Obrigado por avisar."_s));
        };
    } else if (valor == u"bloquear") {
        const QString autorId = textoDe(autorDe(mensagem), "id");
        acao = [g, chat, mensagem, autorId, avisar]() -> QCoro::Task<> {
            auto pedido = EquipeApi::pedir("POST", u"/bloqueio"_s,
                                           Json{{"user_id", json::utf8(autorId)}, {"bloquear", true}});
            co_await std::move(pedido);
            if (!g.mesmaConta()) co_return;
            // Reads the room again after the block. A conversation without a known room skips this
            // and still gets the notice.
            if (const std::optional<QString> sala = chat->salaDe(mensagem.conversationId)) {
                auto puxando = chat->sincronizar(*sala);
                co_await std::move(puxando);
            }
            avisar(idioma::t(u"Pessoa bloqueada."_s));
        };
    } else if (valor == u"apagar") {
        acao = [g, chat, mensagem]() -> QCoro::Task<> {
            auto confirmando = acoes_da_conversa::confirmarNaEquipe(
                g.tela, idioma::t(u"Apagar"_s), idioma::t(u"Esta mensagem sai da conversa e não volta."_s),
                idioma::t(u"Apagar para todos"_s), true);
            // Declining ends without a notice, and so does a successful deletion.
            if (!co_await std::move(confirmando) || !g.mesmaConta()) co_return;
            auto apagando = chat->apagarParaTodos(mensagem);
            co_await std::move(apagando);
        };
    } else {
        if (aoAgir) aoAgir(valor);
        co_return;
    }
    co_await executarAcaoCompartilhada(contexto, std::move(acao));
}

// Reads the conversation list, lets the person pick a destination and sends the message there.
// Failures are thrown to the caller, which in agirNaMensagem is executarAcaoCompartilhada.
QCoro::Task<> _encaminhar(QWidget* contexto, Message mensagem, ChatCompartilhado& compartilhado) {
    const Guarda g{contexto};
    if (g.conta.idDaConta.isEmpty()) co_return;
    auto lendo = EquipeApi::pedir("GET", u"/caixa"_s, std::nullopt, EquipeApi::kPrazoPadraoMs,
                                  ConsultaDaEquipe{{u"desde"_s, u"0"_s}, {u"espera"_s, u"0"_s}});
    const Json caixa = co_await std::move(lendo);
    // The list belongs to the account that asked for it, so it is dropped if that account is no
    // longer current.
    if (!g.vale()) co_return;
    const std::optional<QString> atual = compartilhado.salaDe(mensagem.conversationId);
    QList<Json> candidatas;
    // An answer without a "conversas" array leaves the list empty, and the panel then shows the
    // empty text.
    if (const Json* lista = json::campo(caixa, "conversas"); lista && lista->is_array())
        for (const Json& s : *lista) {
            if (!s.is_object()) continue;
            const Json* arquivada = json::campo(s, "arquivada_sala");
            // Leaves out AI conversations, the room the message is already in and archived rooms.
            // From rooms 7, 8 (archived) and 9, a message in 7 can go only to 9.
            if (textoDe(s, "tipo") == u"ia" || (atual && textoDe(s, "id") == *atual) ||
                (arquivada && *arquivada == true))
                continue;
            candidatas << s;
        }
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 440;
    opcoes.altura = 480;
    auto escolhendo = largura::abrirPainel(
        contexto,
        [candidatas](largura::Painel& painel) -> QWidget* {
            const tema::Cores& c = tema::atual().cores();
            auto* corpo = new QWidget;
            corpo->setObjectName(u"encaminhar-mensagem"_s);
            auto* v = new QVBoxLayout(corpo);
            v->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
            v->setSpacing(tema::espaco::p);
            auto* titulo = componentes::rotulo(idioma::t(u"Encaminhar mensagem"_s), "tituloDeDialogo", corpo);
            v->addWidget(titulo);
            if (candidatas.isEmpty()) {
                auto* vazio = componentes::rotulo(
                    textoAcaoCompartilhada(u"Nenhuma conversa disponível para encaminhar."_s), "secundario",
                    corpo);
                vazio->setObjectName(u"encaminhar-vazio"_s);
                vazio->setWordWrap(true);
                v->addWidget(vazio);
            }
            // The buttons reach the panel through a guarded pointer, so a late click does nothing
            // once it is gone.
            QPointer<largura::Painel> p(&painel);
            for (const Json& s : candidatas) {
                const ConversaDaCaixa linha{s};
                auto* b = new QPushButton(recursos::iconeDaInterface(u"conversa"_s, c.naSuperficieVariante),
                                          {}, corpo);
                b->setObjectName(u"encaminhar-para-"_s + linha.id());
                b->setFlat(true);
                b->setCursor(Qt::PointingHandCursor);
                auto* textos = new QVBoxLayout(b);
                // The button has an icon but no text of its own; the left margin of 40 keeps the
                // two labels clear of that icon.
                textos->setContentsMargins(40, tema::espaco::p, tema::espaco::m, tema::espaco::p);
                textos->setSpacing(0);
                auto* nome = componentes::rotulo(linha.nome(), nullptr, b);
                nome->setObjectName(u"encaminhar-nome"_s);
                textos->addWidget(nome);
                textos->addWidget(componentes::rotulo(linha.equipeNome(), "legenda", b));
                // QPushButton takes its size from its own text and icon, not from a layout inside
                // it, so without this the two labels would be squeezed.
                b->setMinimumHeight(52);
                b->setStyleSheet(u"QPushButton { text-align: left; padding-left: 12px; }"_s);
                const QString id = linha.id();
                QObject::connect(b, &QPushButton::clicked, b, [p, id] {
                    // The id passed here becomes `destino` below.
                    if (p) p->fechar(QVariant(id));
                });
                v->addWidget(b);
            }
            v->addStretch();
            return corpo;
        },
        std::move(opcoes));
    const std::optional<QVariant> destino = co_await std::move(escolhendo);
    // Closing the panel without a choice sends nothing, and neither does a switch of account while
    // it was open.
    if (!destino || !g.vale()) co_return;
    // Made once for each forward, after the choice: the clock in milliseconds times 1000, so 5 ms
    // would give "f_5000".
    const QString cid = u"f_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
    auto encaminhando = compartilhado.encaminhar(mensagem, destino->toString(), cid);
    co_await std::move(encaminhando);
    if (g.vale()) AvisoNoTopo::avisarNoTopo(g.tela, textoAcaoCompartilhada(u"Mensagem encaminhada."_s));
}

} // namespace acoes_chat_compartilhado
