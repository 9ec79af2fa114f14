/*
 * Carries out what a person can do with one chat message: copy, quote, pin, rate, edit, delete or
 * turn it into a task, and shows the pinned messages of a conversation. The menu coroutines finish
 * some choices themselves, such as copying and pinning, and hand the key of the others back to the
 * caller; std::nullopt means nothing is left to do. The menus, the rating and the pin code note
 * the store's account generation before waiting and compare it afterwards, so a choice made under
 * one account isn't applied to another. Pins are lists of message ids kept in the store per
 * conversation. After they are saved the pin revision is raised, and both the dialog and the mark
 * on a message listen to that revision to refresh.
 */
#include "ui/mensagem/acoes_mensagem_pessoal.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/conversas/revisao_das_fixadas.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogo_de_texto.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace acoes_mensagem_pessoal {

namespace {

// A small confirmation: title, text, "Cancelar" and a dangerous confirm button.
QCoro::Task<bool> confirmarPerigo(QWidget* contexto, QString titulo, QString texto, QString rotuloOk) {
    // The strings are captured by value, so the builder owns what it needs whenever the panel
    // calls it.
    std::function<QWidget*(largura::Painel&)> construir = [=](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"confirmacao-da-mensagem"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        auto* t = componentes::rotulo(titulo, "tituloDeDialogo");
        t->setObjectName(u"titulo"_s);
        coluna->addWidget(t);
        auto* x = componentes::rotulo(texto, "secundario");
        x->setObjectName(u"conteudo"_s);
        x->setWordWrap(true);
        coluna->addWidget(x);
        coluna->addStretch();
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        // The click handlers hold a guarded pointer: if the panel is already gone when a click
        // arrives, the pointer is null and the click does nothing.
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        // The default role sits on the choice that loses nothing. On the other button, a reflex
        // Enter in a dialog could confirm the deletion.
        cancelar->setDefault(true);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        auto* ok = componentes::botao(rotuloOk, "perigo");
        ok->setObjectName(u"ok"_s);
        const tema::Cores& c = tema::atual().cores();
        ok->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                          " padding: 6px 16px; }"_s.arg(tema::css(c.erro), tema::css(c.naErro),
                                                        QString::number(tema::raio::botao)));
        QObject::connect(ok, &QPushButton::clicked, ok, [p] {
            if (p) p->fechar(QVariant(true));
        });
        linha->addWidget(cancelar);
        linha->addWidget(ok);
        coluna->addLayout(linha);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 420;
    opcoes.altura = 200;
    const std::optional<QVariant> r =
        co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    // Only the QVariant(true) of the confirm button yields true. A missing result stops at the
    // first operand, and an invalid variant converts to false, so leaving the panel in another way
    // counts as a refusal.
    co_return r && r->toBool();
}

} // namespace

// Prefixes each line, blank ones included, so a paragraph break doesn't end the Markdown quote
// early. A public text "a\nb" becomes "> a\n> b\n\n"; the closing blank line separates the quote
// from whatever is written after it.
QString citacaoDaMensagem(const Message& mensagem) {
    const QString publico = contexto_interno::textoPublicoDoModelo(mensagem.text());
    QStringList linhas = publico.split(u'\n');
    for (QString& l : linhas)
        l.prepend(u"> "_s);
    return linhas.join(u'\n') + u"\n\n"_s;
}

// Returns the http and https addresses of the public text in order of first appearance, without
// repeats. Brackets and parentheses end a match, so the target of a Markdown link comes out
// without its closing parenthesis.
QStringList linksDaMensagemPessoal(const Message& mensagem) {
    static const QRegularExpression padrao(uR"(https?://[^\s<>()\[\]]+)"_s);
    static const QRegularExpression cauda(uR"([.,;!?:]+$)"_s);
    const QString publico = contexto_interno::textoPublicoDoModelo(mensagem.text());
    QStringList saida;
    for (auto it = padrao.globalMatch(publico); it.hasNext();) {
        QString link = it.next().captured(0);
        // Drops sentence punctuation caught at the end: a match ending in "page?!" now ends in
        // "page". This must happen before the duplicate check, or the same address with and
        // without a final full stop would be listed twice.
        link.remove(cauda);
        // The pattern accepts nearly any characters after the slashes, so strict parsing and the
        // host check discard matches that aren't usable addresses.
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) continue;
        if (!saida.contains(link)) saida << link;
    }
    return saida;
}

// Serves as the result function of the task dialog. A field holding only blanks gives
// std::nullopt; "  resumir  " gives the translated instruction line, a blank line and then
// "resumir".
std::optional<QString> promptDaTarefa(const QString& campo) {
    const QString limpo = campo.trimmed();
    if (limpo.isEmpty()) return std::nullopt;
    return idioma::t(u"Execute a tarefa a seguir:"_s) + u"\n\n"_s + limpo;
}

// Edits the stored text as it is, while the task dialog below starts from the public text. Nothing
// is resent here: the edited text goes back to the caller.
QCoro::Task<std::optional<QString>> pedirEdicaoDaMensagem(QWidget* contexto, Message mensagem) {
    dialogo_de_texto::Forma forma;
    forma.nome = u"dialogo-da-mensagem"_s;
    forma.titulo = idioma::t(u"Editar e reenviar"_s);
    forma.campo = mensagem.text();
    forma.aceitar = idioma::t(u"Reenviar"_s);
    // Room for several lines at once: a prompt is edited, not retyped on one line.
    forma.minLinhas = 4;
    forma.enterConfirma = true;
    // Blank included: the caller ignores blank texts.
    forma.resultado = [](const QString& t) { return std::optional<QString>(t); };
    auto dialogo = dialogo_de_texto::pedir(contexto, std::move(forma));
    co_return co_await std::move(dialogo);
}

// Starts from the public text of the message and lets promptDaTarefa wrap the edited field in the
// task instruction. The prompt is only returned; putting it in the composer is up to the caller.
QCoro::Task<std::optional<QString>> prepararTarefaDaMensagem(QWidget* contexto, Message mensagem) {
    dialogo_de_texto::Forma forma;
    forma.nome = u"dialogo-da-mensagem"_s;
    forma.titulo = idioma::t(u"Criar tarefa"_s);
    forma.nota = idioma::t(u"Revise a tarefa. Ela será preparada no compositor para você enviar."_s);
    forma.campo = contexto_interno::textoPublicoDoModelo(mensagem.text());
    forma.aceitar = idioma::t(u"Preparar no compositor"_s);
    forma.largura = 520;
    forma.minLinhas = 3;
    forma.maxLinhas = 10;
    forma.resultado = promptDaTarefa;
    auto dialogo = dialogo_de_texto::pedir(contexto, std::move(forma));
    co_return co_await std::move(dialogo);
}

// A given textoDaResposta replaces the message's own text even when it is an empty string, since
// value_or looks only at whether a value is present. The sources still come from the message, and
// the bibliography is handled before the conversion to public text.
QString textoParaCopiar(const Message& mensagem, const std::optional<QString>& textoDaResposta) {
    const QString base = textoDaResposta.value_or(mensagem.text());
    return contexto_interno::textoPublicoDoModelo(
        message_view::textoSemBibliografiaDuplicada(base, mensagem.sources));
}

void copiarComAviso(QWidget* contexto, const QString& texto) {
    QApplication::clipboard()->setText(texto);
    // Earlier notices are hidden before the new one is shown, so copying several times in a row
    // doesn't leave old confirmations up.
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(contexto, aviso_no_topo::snackBarDeCopia(contexto, idioma::t(u"Copiado"_s)));
}

// The answer comes from the store and not from the message, so an old copy of a Message still
// reports the current pin state.
bool estaFixada(const Message& mensagem, const Store& loja) {
    return loja.mensagensFixadas(mensagem.conversationId).contains(mensagem.id);
}

namespace {
// The items of the personal menu (see gcc12.h on building them outside the coroutine).
QList<largura::ItemDoPonteiro> itensDoMenu(const Message& m, bool deUsuario, bool comLink, bool fixada) {
    QList<largura::ItemDoPonteiro> itens;
    // The last field of each entry is the key that menuDaMensagem compares with the choice or
    // returns to its caller. Changing a key here without changing those comparisons would turn an
    // action handled there into one handed to the caller.
    itens << largura::ItemDoPonteiro{u"copiar"_s, false, idioma::t(u"Copiar texto"_s), u"copy"_s};
    if (comLink)
        itens << largura::ItemDoPonteiro{u"link"_s, false, idioma::t(u"Copiar link"_s), u"copy_link"_s};
    itens << largura::ItemDoPonteiro{u"conversa"_s, false, idioma::t(u"Citar"_s), u"citar"_s};
    itens << largura::ItemDoPonteiro{u"adicionar"_s, false, idioma::t(u"Criar tarefa"_s), u"criar_tarefa"_s};
    itens << largura::ItemDoPonteiro{u"fixar"_s, false,
                                     idioma::t(fixada ? u"Desafixar mensagem"_s : u"Fixar mensagem"_s),
                                     u"fixar_pessoal"_s};
    // A user message can be edited and resent, and any other can be regenerated; the two entries
    // never appear together.
    if (deUsuario)
        itens << largura::ItemDoPonteiro{u"editar"_s, false, idioma::t(u"Editar e reenviar"_s), u"edit"_s};
    else
        itens << largura::ItemDoPonteiro{u"regenerar"_s, false, idioma::t(u"Regenerar resposta"_s),
                                         u"regenerate"_s};
    itens << largura::ItemDoPonteiro{u"lixeira"_s, true, idioma::t(u"Apagar mensagem"_s), u"delete"_s};
    return itens;
}

// Each address is both the label and the value of its entry, so the choice comes back as the text
// to copy, with no index to map.
QList<largura::ItemDoPonteiro> itensDosLinks(const QStringList& links) {
    QList<largura::ItemDoPonteiro> itens;
    for (const QString& l : links)
        itens << largura::ItemDoPonteiro{u"link"_s, false, l, l};
    return itens;
}
} // namespace

// Asks only when regenerating would drop something other than assistant messages. With user 1,
// answer 1, user 2, answer 2, regenerating answer 2 returns true at once, as nothing follows it;
// regenerating answer 1 finds user 2 after it and asks first.
QCoro::Task<bool> confirmarRegenerar(QWidget* contexto, Message resposta, QList<Message> mensagens) {
    // If the answer isn't in the list, k ends at the list's size, the next loop doesn't run and
    // the result is true without a question.
    qsizetype k = 0;
    while (k < mensagens.size() && mensagens[k].id != resposta.id)
        ++k;
    bool depois = false;
    for (qsizetype i = k + 1; i < mensagens.size() && !depois; ++i)
        depois = mensagens[i].role != u"assistant";
    if (!depois) co_return true;
    // A confirmation is needed here but there is no widget to show it on, so the answer is no:
    // messages are not dropped unasked.
    if (!contexto) co_return false;
    auto confirmar =
        confirmarPerigo(contexto, idioma::t(u"Regenerar esta resposta?"_s),
                        idioma::t(u"As mensagens que vieram depois dela saem da conversa e não voltam."_s),
                        idioma::t(u"Regenerar"_s));
    co_return co_await std::move(confirmar);
}

// Shows the menu and resolves the choice. Pinning and the two copy entries are done here and end
// in std::nullopt; quoting, creating a task, editing and regenerating return their key, and so
// does deleting once it is confirmed.
QCoro::Task<std::optional<QString>> menuDaMensagem(QWidget* contexto, QPoint global, EntradasDoMenu e) {
    const Store& loja = e.servicos.loja;
    // Noted before the first wait. Read after it, the number would already belong to whichever
    // account is active by then, and the comparison would prove nothing.
    const qint64 geracao = loja.geracaoContaLocal();
    QPointer<QWidget> tela = contexto;
    // A conversation with a shared room has its own menu.
    if (e.salaCompartilhada) co_return std::nullopt;
    // Gathered once, before the menu opens: the same list decides whether the link entry is shown
    // and what that entry copies.
    const QStringList links = linksDaMensagemPessoal(e.mensagem);
    QList<largura::ItemDoPonteiro> itens =
        itensDoMenu(e.mensagem, e.deUsuario, !links.isEmpty(), estaFixada(e.mensagem, loja));
    auto menu = largura::menuNoPonteiro(contexto, global, std::move(itens));
    const std::optional<QVariant> escolha = co_await std::move(menu);
    // Called again after each menu or dialog below whose answer is used, because the account can
    // change while any of them is open.
    const auto valida = [&] { return loja.geracaoContaLocal() == geracao; };
    if (!escolha || !valida()) co_return std::nullopt;
    const QString valor = escolha->toString();
    if (valor == u"copy_link") {
        if (!tela) co_return std::nullopt;
        QString link;
        // The link entry is offered only when at least one address was found, so the other branch
        // means two or more and opens a second menu at the same point to pick one.
        if (links.size() == 1) {
            link = links.first();
        } else {
            QList<largura::ItemDoPonteiro> deLinks = itensDosLinks(links);
            auto segundo = largura::menuNoPonteiro(tela, global, std::move(deLinks));
            const std::optional<QVariant> qual = co_await std::move(segundo);
            if (!qual || !valida()) co_return std::nullopt;
            link = qual->toString();
        }
        QApplication::clipboard()->setText(link);
        co_return std::nullopt;
    }
    if (valor == u"fixar_pessoal") {
        // The outcome isn't reported back. The function makes its own account and message checks
        // and raises the pin revision when it has saved.
        co_await alternarMensagemFixada(e.mensagem, e.servicos);
        co_return std::nullopt;
    }
    if (valor == u"delete") {
        if (!tela) co_return std::nullopt;
        auto confirmar = confirmarPerigo(tela, idioma::t(u"Apagar mensagem?"_s),
                                         idioma::t(u"Esta mensagem sai da conversa e não volta."_s),
                                         idioma::t(u"Apagar"_s));
        const bool sim = co_await std::move(confirmar);
        // The key is returned only after a yes under the same account. The message is still in
        // place at this moment; removing it is the caller's part.
        if (!sim || !valida()) co_return std::nullopt;
        co_return valor;
    }
    if (valor == u"copy") {
        if (!tela) co_return std::nullopt;
        copiarComAviso(tela, textoParaCopiar(e.mensagem, e.textoDaResposta));
        co_return std::nullopt;
    }
    // Reached by the keys that need more than this menu has at hand: "citar", "criar_tarefa",
    // "edit" and "regenerate".
    co_return valor;
}

namespace {
// Uses the same keys as the message menu, but without the entries that replace or remove the
// message, since the person is working with a piece of its text.
QList<largura::ItemDoPonteiro> itensDaSelecao(bool fixada) {
    return {largura::ItemDoPonteiro{u"copiar"_s, false, idioma::t(u"Copiar"_s), u"copy"_s},
            largura::ItemDoPonteiro{u"conversa"_s, false, idioma::t(u"Citar"_s), u"citar"_s},
            largura::ItemDoPonteiro{u"adicionar"_s, false, idioma::t(u"Criar tarefa"_s), u"criar_tarefa"_s},
            largura::ItemDoPonteiro{u"fixar"_s, false,
                                    idioma::t(fixada ? u"Desafixar mensagem"_s : u"Fixar mensagem"_s),
                                    u"fixar_pessoal"_s}};
}
} // namespace

// Copying takes the selected text, while pinning acts on the whole message through the callback.
// Quoting and creating a task return their key, and the caller applies them to the selection it
// passed in.
QCoro::Task<std::optional<QString>> menuDaSelecao(QWidget* contexto, QPoint global, Message mensagem,
                                                  QString selecionado,
                                                  std::function<QCoro::Task<>(Message)> alternarFixada,
                                                  const Store* loja) {
    // The store is optional. Without one the generation stays 0, the later comparison is skipped
    // and the pin entry is labelled as for an unpinned message.
    const qint64 geracao = loja ? loja->geracaoContaLocal() : 0;
    QPointer<QWidget> tela = contexto;
    QList<largura::ItemDoPonteiro> itens = itensDaSelecao(loja && estaFixada(mensagem, *loja));
    auto menu = largura::menuNoPonteiro(contexto, global, std::move(itens));
    const std::optional<QVariant> escolha = co_await std::move(menu);
    if (!escolha || (loja && loja->geracaoContaLocal() != geracao)) co_return std::nullopt;
    const QString valor = escolha->toString();
    if (valor == u"copy") {
        if (tela) copiarComAviso(tela, selecionado);
        co_return std::nullopt;
    }
    if (valor == u"fixar_pessoal") {
        // The callback may be empty, and calling an empty std::function throws, so the check has
        // to stay.
        if (alternarFixada) co_await alternarFixada(mensagem);
        co_return std::nullopt;
    }
    co_return valor;
}

// The table is static, so the returned reference stays valid. The code is the value that goes with
// the rating; the label is the text passed to translation, and can change without touching the
// code.
const QList<MotivoDaAvaliacao>& motivosDaAvaliacao() {
    static const QList<MotivoDaAvaliacao> motivos = {
        {"incorrect", "Incorreta"},
        {"ignored_request", "Não seguiu o pedido"},
        {"looped", "Travou ou repetiu"},
        {"tool_failed", "Ferramentas falharam"},
        {"unclear", "Confusa ou incompleta"},
        {"offensive", "Ofensiva ou inadequada"},
        {"", "Enviar sem motivo"},
    };
    return motivos;
}

// Each button closes the panel with its code. The caller must tell two results apart: std::nullopt
// means the panel closed without an answer, while an empty string is an answer that gives no
// reason.
QCoro::Task<std::optional<QString>> pedirMotivo(QWidget* contexto) {
    std::function<QWidget*(largura::Painel&)> construir = [](largura::Painel& painel) {
        const tema::Cores& c = tema::atual().cores();
        auto* caixa = new QWidget;
        caixa->setObjectName(u"motivo-da-avaliacao"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::p);
        auto* t = componentes::rotulo(idioma::t(u"Por que esta resposta não ajudou?"_s), "tituloDeDialogo");
        t->setObjectName(u"titulo"_s);
        t->setWordWrap(true);
        // Reserves the height the title needs once wrapped, so a long translation isn't clipped.
        // The width used is the panel's 520 less the two side margins; keep it equal to
        // opcoes.largura below.
        t->setMinimumHeight(t->heightForWidth(520 - 2 * tema::espaco::gg));
        coluna->addWidget(t);
        auto* n = componentes::rotulo(
            idioma::t(u"Nenhum texto da conversa, código, arquivo ou caminho será enviado."_s), "secundario");
        n->setObjectName(u"nota"_s);
        n->setWordWrap(true);
        coluna->addWidget(n);
        QPointer<largura::Painel> p(&painel);
        for (const MotivoDaAvaliacao& m : motivosDaAvaliacao()) {
            const QString codigo = QString::fromLatin1(m.codigo);
            auto* b = new QPushButton(
                recursos::iconeDaInterface(codigo.isEmpty() ? u"avancar"_s : u"radio_desligado"_s,
                                           codigo.isEmpty() ? c.primaria : c.naSuperficieVariante),
                idioma::t(QString::fromUtf8(m.rotulo)));
            // An empty code would leave the object name without an ending, so that button is named
            // "motivo-nenhum".
            b->setObjectName(u"motivo-"_s + (codigo.isEmpty() ? u"nenhum"_s : codigo));
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(u"QPushButton { text-align: left; padding: 8px 6px; border: none; color: %1; }"
                             " QPushButton:hover { background: %2; border-radius: 8px; }"_s.arg(
                                 tema::css(c.naSuperficie), tema::css(c.hover)));
            // The code is copied into the handler, because the loop variable is gone by the time
            // of a click.
            QObject::connect(b, &QPushButton::clicked, b, [p, codigo] {
                if (p) p->fechar(QVariant(codigo));
            });
            coluna->addWidget(b);
        }
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 520;
    const std::optional<QVariant> r =
        co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

// Returns whether the rating was stored. Closing the reason dialog cancels the whole rating
// instead of saving it without a reason.
QCoro::Task<bool> avaliarMensagem(QWidget* contexto, Message mensagem, QString avaliacao,
                                  ConversaAberta& aberta, const Store& loja) {
    // A second press on the active thumb does not remove the rating.
    if (mensagem.avaliacaoResposta() == avaliacao) co_return false;
    const qint64 geracao = loja.geracaoContaLocal();
    QPointer<QWidget> tela = contexto;
    QString motivo;
    // Only a "down" rating asks for a reason; others are stored at once with an empty one.
    if (avaliacao == u"down") {
        auto dialogo = pedirMotivo(contexto);
        const std::optional<QString> escolhido = co_await std::move(dialogo);
        if (!escolhido || !tela || loja.geracaoContaLocal() != geracao) co_return false;
        motivo = *escolhido;
    }
    auto avaliar = aberta.avaliarResposta(mensagem, avaliacao, motivo);
    const bool gravada = co_await std::move(avaliar);
    // From here on the rating is already decided. A vanished widget only means there is nowhere to
    // show the thanks, so the stored result is still reported.
    if (!gravada || !tela) co_return gravada;
    AvisoNoTopo::esconderAvisos();
    DescricaoDoAviso aviso =
        DescricaoDoAviso::deTexto(idioma::t(u"Avaliação salva. Obrigado por ajudar a melhorar."_s));
    aviso.duracaoMs = 2000;
    AvisoNoTopo::avisarNoTopo(tela, aviso);
    co_return true;
}

// Flips the pin of one message. It checks the conversation and then the message in the database,
// and touches the pins only after both reads, so a refusal at any step leaves them unchanged.
// Message and services are taken by value, as the coroutine may outlive the button that started
// it.
QCoro::Task<> alternarMensagemFixada(Message mensagem, ServicosDaMensagem servicos) {
    Store& store = servicos.loja;
    const QString dono = store.chaveDoDonoDasTarefas();
    const qint64 geracao = store.geracaoContaLocal();
    // Compares both the owner key and the generation with those at the start. It runs after each
    // database read, before its result is relied on.
    const auto mesmaConta = [&] {
        return store.chaveDoDonoDasTarefas() == dono && store.geracaoContaLocal() == geracao;
    };
    const QString conversaId = mensagem.conversationId;
    auto ler = servicos.banco().getConversation(conversaId);
    const std::optional<Conversation> conversa = co_await std::move(ler);
    if (!conversa) co_return;
    // A conversation with no account recorded passes; one that names an account must match the
    // session's.
    if (!conversa->conta.isEmpty() && conversa->conta != servicos.sessaoDaConta.contaDasConversas())
        co_return;
    if (!mesmaConta()) co_return;
    auto listar = servicos.banco().listMessages(conversaId);
    const QList<Message> guardadas = co_await std::move(listar);
    if (!mesmaConta()) co_return;
    // The message passed in may be an old copy, so it is looked up again. Without this, a message
    // deleted in the meantime could leave a pinned id that points to nothing.
    const auto achada = std::find_if(guardadas.cbegin(), guardadas.cend(), [&](const Message& m) {
        return m.id == mensagem.id && m.conversationId == conversaId &&
               (m.role == u"user" || m.role == u"assistant");
    });
    if (achada == guardadas.cend()) co_return;
    // Read after the last wait before the change, so a pin made during the database reads isn't
    // overwritten. With pins a and b, toggling b leaves a, and toggling c gives a, b, c.
    QStringList fixadas = store.mensagensFixadas(conversaId);
    if (fixadas.contains(mensagem.id))
        fixadas.removeAll(mensagem.id);
    else
        fixadas << mensagem.id;
    auto salvar = store.salvarMensagensFixadas(conversaId, fixadas);
    co_await std::move(salvar);
    // Raised after the save has finished, so listeners that read the store again find the new
    // list.
    servicos.revisaoDasFixadas.subir();
}

namespace {

// The dialog's content: the pinned messages of one conversation, oldest first, read again
// from the database only when what they depend on changed, and drawn again only when the
// messages shown or their texts changed (the central state notices many times a second
// while an answer streams: a redraw would throw the list back to the top and drop a
// selection).
class ConteudoDasFixadas : public QWidget {
public:
    // The times of the conversation come from the list, the texts of its open messages from the
    // open conversation; the session announces a change of account and owns the pins.
    ConteudoDasFixadas(QString conversaId, QString dono, qint64 geracao, ServicosDaMensagem servicos)
        : _servicos(servicos), _conversaId(std::move(conversaId)), _dono(std::move(dono)), _geracao(geracao) {
        setObjectName(u"mensagens-fixadas"_s);
        // The panel in abrirMensagensFixadas is sized from these two numbers; change them
        // together.
        setFixedSize(560, 420);
        _coluna = new QVBoxLayout(this);
        _coluna->setContentsMargins(0, 0, 0, 0);
        // Four sources lead to the same method. It can be called often because it compares
        // signatures before reading or drawing.
        connect(&_servicos.revisaoDasFixadas, &RevisaoDasMensagensFixadas::mudou, this,
                &ConteudoDasFixadas::reconstruir);
        connect(&_servicos.lista, &ListaDeConversas::mudou, this, &ConteudoDasFixadas::reconstruir);
        connect(&_servicos.conversaAberta, &ConversaAberta::mudou, this, &ConteudoDasFixadas::reconstruir);
        connect(&_servicos.sessaoDaConta, &SessaoDaConta::mudou, this, &ConteudoDasFixadas::reconstruir);
        // Must come last: it draws into _coluna, which has to exist by then.
        reconstruir();
    }

    // Works in two stages: _assinatura decides whether the database must be read again, then
    // _desenhar decides whether the screen must change.
    void reconstruir() {
        if (!_mesmaConta()) {
            _mostrar(nullptr);
            return;
        }
        const QString assinatura = _assinatura();
        if (assinatura != _ultimaAssinatura) {
            // What is shown stays until the new reading arrives.
            _ultimaAssinatura = assinatura;
            // The signature was stored before the read starts, so a burst of notices with the same
            // signature starts a single read.
            assincrono::soltar(_carregar(assinatura), u"[fixadas] leitura: "_s);
        }
        // Draws at once from the messages already loaded, filtered by the current pins, so an
        // unpinned message leaves the list without waiting for the read.
        _desenhar();
    }

private:
    bool _mesmaConta() const {
        return _servicos.loja.chaveDoDonoDasTarefas() == _dono &&
               _servicos.loja.geracaoContaLocal() == _geracao;
    }

    // Joins everything the reading depends on into one string. With times 50 and revision 3, pin
    // revision 2 and pins b and a, it reads "<buffer>:50:3|2|a,b|" followed by the pinned messages
    // that are open.
    QString _assinatura() const {
        const QList<Conversation>& carregadas = _servicos.lista.conversas();
        // The address of the list's buffer makes a replaced list count as a change, even if this
        // conversation is absent from it and its times stay at "-:-".
        QString s = QString::number(quintptr(carregadas.constData())) + u':';
        QString tempos = u"-:-"_s;
        for (const Conversation& c : carregadas)
            if (c.id == _conversaId) {
                tempos = QString::number(c.updatedAt) + u':' + QString::number(c.revision);
                break;
            }
        QStringList fixadas = _servicos.loja.mensagensFixadas(_conversaId);
        // Sorted so that the same pins in another order don't cause a new read.
        std::sort(fixadas.begin(), fixadas.end());
        s += tempos + u'|' + QString::number(_servicos.revisaoDasFixadas.valor()) + u'|' +
             fixadas.join(u',') + u'|';
        // Only pinned messages of this conversation take part, so an answer streaming into an
        // unpinned message leaves this section unchanged. The text enters as a hash, which keeps
        // the signature short.
        QStringList vivas;
        for (const Message& m : _servicos.conversaAberta.mensagens())
            if (m.conversationId == _conversaId && fixadas.contains(m.id))
                vivas << m.id + u':' + QString::number(m.updatedAt) + u':' + m.status + u':' +
                             QString::number(qHash(m.text()));
        return s + vivas.join(u',');
    }

    // The widget can be destroyed during the read, so after the wait members are reached through
    // eu once it is known not to be null. A changed signature means a newer read has begun: if
    // reads A and B overlap, a late A is dropped and can't overwrite B.
    QCoro::Task<> _carregar(QString assinatura) {
        QPointer<ConteudoDasFixadas> eu = this;
        auto listar = _servicos.banco().listMessages(_conversaId);
        QList<Message> lidas = co_await std::move(listar);
        if (!eu || eu->_ultimaAssinatura != assinatura) co_return;
        eu->_carregado = std::move(lidas);
        eu->_desenhar();
    }

    // Replaces the whole content and records what it stands for. Calls without a second argument
    // clear _desenho, so the next real drawing isn't mistaken for one already on screen.
    void _mostrar(QWidget* w, QString desenho = {}) {
        _desenho = std::move(desenho);
        // takeAt hands over the layout item but leaves its widget alive, so the two are disposed
        // of separately.
        while (QLayoutItem* item = _coluna->takeAt(0)) {
            if (QWidget* antigo = item->widget()) {
                componentes::tirarDaTela(antigo);
            }
            delete item;
        }
        if (w) _coluna->addWidget(w);
    }

    // Checks the account again because _carregar also calls it, after a wait in which the account
    // may have changed.
    void _desenhar() {
        if (!_mesmaConta()) {
            _mostrar(nullptr);
            return;
        }
        const tema::Cores& c = tema::atual().cores();
        // No value means the first read hasn't arrived; an empty list is a finished read and leads
        // to the "none pinned" text instead.
        if (!_carregado) {
            auto* gira = componentes::rotulo(u"◌"_s, "secundario");
            gira->setObjectName(u"carregando"_s);
            gira->setAlignment(Qt::AlignCenter);
            _mostrar(gira);
            return;
        }
        const QStringList fixadas = _servicos.loja.mensagensFixadas(_conversaId);
        QList<Message> mostradas;
        QStringList desenho{u"lista"_s};
        // Rows follow the order of the messages read, not the order in which they were pinned.
        for (const Message& m : std::as_const(*_carregado))
            if (fixadas.contains(m.id)) {
                mostradas << m;
                desenho << m.id << m.text();
            }
        // The same messages with the same texts: what is on screen stays, scroll and selection too.
        const QString assinaturaDoDesenho =
            desenho.join(QChar(0x1f)) + QChar(0x1e) + QString::number(int(tema::atual().escuro()));
        // The key also holds the dark flag, so a theme switch redraws the same messages in the new
        // colours. With no pins the key is still not empty, so it differs from a cleared _desenho
        // and the empty text gets drawn.
        if (assinaturaDoDesenho == _desenho) return;
        if (mostradas.isEmpty()) {
            auto* vazio = componentes::rotulo(idioma::t(u"Nenhuma mensagem fixada."_s), "secundario");
            vazio->setObjectName(u"nenhuma-fixada"_s);
            vazio->setAlignment(Qt::AlignCenter);
            _mostrar(vazio, assinaturaDoDesenho);
            return;
        }
        auto* rolagem = new QScrollArea;
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setStyleSheet(
            u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        // The list takes the width of the viewport, so long texts wrap; with the horizontal bar
        // off they couldn't be scrolled sideways.
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* lista = new QWidget;
        auto* col = new QVBoxLayout(lista);
        col->setContentsMargins(0, 0, tema::espaco::p, 0);
        col->setSpacing(0);
        for (int i = 0; i < mostradas.size(); ++i) {
            const Message m = mostradas.at(i);
            if (i > 0) {
                auto* d = new QFrame;
                d->setFixedHeight(1);
                d->setStyleSheet(u"background: "_s + tema::css(c.divisor) + u";"_s);
                col->addWidget(d);
            }
            auto* linha = new QWidget;
            linha->setObjectName(u"fixada-"_s + m.id);
            auto* h = new QHBoxLayout(linha);
            h->setContentsMargins(0, tema::espaco::p, 0, tema::espaco::p);
            QLabel* texto = componentes::rotuloDeTexto(contexto_interno::textoPublicoDoModelo(m.text()));
            texto->setObjectName(u"texto"_s);
            texto->setWordWrap(true);
            texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texto->setFont(tema::atual().fonte(tema::Papel::corpo));
            h->addWidget(texto, 1);
            auto* desafixar = componentes::botaoDeIcone(u"fixar"_s, idioma::t(u"Desafixar mensagem"_s));
            desafixar->setObjectName(u"desafixar"_s);
            desafixar->setIcon(recursos::iconeDaInterface(u"fixar"_s, c.primaria));
            // Message and services are copied into the handler, and the coroutine takes its own
            // copies, so unpinning can finish even if this row is removed meanwhile.
            QObject::connect(desafixar, &QToolButton::clicked, desafixar, [m, servicos = _servicos] {
                assincrono::soltar(alternarMensagemFixada(m, servicos), u"[fixadas] desafixar: "_s);
            });
            h->addWidget(desafixar, 0, Qt::AlignTop);
            col->addWidget(linha);
        }
        // Takes up the spare height, so a few short messages stay at the top instead of spreading
        // out.
        col->addStretch();
        rolagem->setWidget(lista);
        _mostrar(rolagem, assinaturaDoDesenho);
    }

    ServicosDaMensagem _servicos;
    QString _conversaId;
    // Owner and generation stay as they were when the dialog was requested; _mesmaConta compares
    // the live store with them.
    QString _dono;
    qint64 _geracao;
    QVBoxLayout* _coluna = nullptr;
    // Belongs to the last read started, which may not have finished.
    QString _ultimaAssinatura;
    std::optional<QList<Message>> _carregado;
    // What the content now shows (none: nothing or the wait).
    QString _desenho;
};

} // namespace

// Opens the dialog only for a conversation that exists and belongs to the current account. Owner
// and generation are noted before the read and passed on to the content, so the list stays tied to
// the account that asked for it.
QCoro::Task<> abrirMensagensFixadas(QWidget* contexto, QString conversaId, ServicosDaMensagem servicos) {
    QPointer<QWidget> tela = contexto;
    const Store& loja = servicos.loja;
    const QString dono = loja.chaveDoDonoDasTarefas();
    const qint64 geracao = loja.geracaoContaLocal();
    auto ler = servicos.banco().getConversation(conversaId);
    const std::optional<Conversation> conversa = co_await std::move(ler);
    if (!conversa) co_return;
    if (!conversa->conta.isEmpty() && conversa->conta != servicos.sessaoDaConta.contaDasConversas())
        co_return;
    // The widget and the account are checked after the read, since either can be gone by then.
    if (!tela || loja.chaveDoDonoDasTarefas() != dono || loja.geracaoContaLocal() != geracao) co_return;
    std::function<QWidget*(largura::Painel&)> construir = [conversaId, dono, geracao,
                                                           servicos](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"dialogo-fixadas"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        auto* t = componentes::rotulo(idioma::t(u"Mensagens fixadas"_s), "tituloDeDialogo");
        t->setObjectName(u"titulo"_s);
        coluna->addWidget(t);
        coluna->addWidget(new ConteudoDasFixadas(conversaId, dono, geracao, servicos));
        auto* linha = new QHBoxLayout;
        linha->addStretch();
        QPointer<largura::Painel> p(&painel);
        auto* fechar = componentes::botao(idioma::t(u"Fechar"_s));
        fechar->setObjectName(u"fechar"_s);
        QObject::connect(fechar, &QPushButton::clicked, fechar, [p] {
            if (p) p->fechar();
        });
        linha->addWidget(fechar);
        coluna->addLayout(linha);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    // The content's fixed 560 plus both side margins; the height adds 150 to its 420 for the
    // title, the button row and the spacing.
    opcoes.largura = 560 + 2 * tema::espaco::gg;
    opcoes.altura = 420 + 150;
    co_await largura::abrirPainel(tela, std::move(construir), std::move(opcoes));
}

} // namespace acoes_mensagem_pessoal

// ---- The pinned mark

IndicadorMensagemFixada::IndicadorMensagemFixada(Message mensagem,
                                                 std::function<QCoro::Task<>(QWidget*, QString)> abrir,
                                                 const Store* loja, RevisaoDasMensagensFixadas* revisao,
                                                 QWidget* pai)
    : QToolButton(pai), _mensagem(std::move(mensagem)), _abrir(std::move(abrir)), _loja(loja) {
    setObjectName(u"mensagem-fixada-"_s + _mensagem.id);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(13, 13));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The revision is optional. Without it the mark keeps the state found when it was built.
    if (revisao)
        connect(revisao, &RevisaoDasMensagensFixadas::mudou, this, &IndicadorMensagemFixada::_atualizar);
    connect(this, &QToolButton::clicked, this, [this] {
        // The mark passes itself as the widget for the dialog to open from. An empty callback
        // makes the click do nothing.
        if (_abrir) assincrono::soltar(_abrir(this, _mensagem.conversationId), u"[fixadas] abrir: "_s);
    });
    // Sets icon, text and visibility for the first time, as no revision notice need arrive after
    // construction.
    _atualizar();
}

// Runs again on each pin revision and also reads the theme colours and the translation anew.
void IndicadorMensagemFixada::_atualizar() {
    const tema::Cores& c = tema::atual().cores();
    setIcon(recursos::iconeDaInterface(u"fixar"_s, c.primaria));
    setText(idioma::t(u"Mensagem fixada"_s));
    setStyleSheet(u"QToolButton { color: "_s + tema::css(c.primaria) +
                  u"; border: none; padding: 1px 4px; }"_s);
    // The mark hides itself when its message isn't pinned, or when there is no store to ask, so it
    // can be created for any message.
    setVisible(_loja && acoes_mensagem_pessoal::estaFixada(_mensagem, *_loja));
}
