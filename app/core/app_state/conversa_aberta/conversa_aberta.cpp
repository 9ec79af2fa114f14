// What is open and the one writer of it: every change to the open conversation or its
// messages lands here, so listeners hear of each one and no one holds the fields.

#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/base/crescimento_lento.h"

namespace {

// Records have no equality of their own; the stored columns are all a conversation is.
bool mesmaLinha(const Conversation& a, const Conversation& b) {
    return a.toRow().colunas() == b.toRow().colunas();
}

} // namespace

ConversaAberta::ConversaAberta(AnfitriaoDaConversaAberta& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

std::optional<Message> ConversaAberta::mensagemPorId(const QString& id) const {
    for (const Message& m : _mensagens)
        if (m.id == id) return m;
    return std::nullopt;
}

void ConversaAberta::mudarAtual(Conversation conversa) {
    if (!ehAberta(conversa.id)) {
        mudarAtual(std::move(conversa), {});
        return;
    }
    if (mesmaLinha(*_atual, conversa)) return;
    _atual = std::move(conversa);
    Q_EMIT mudou();
}

void ConversaAberta::mudarAtual(Conversation conversa, QList<Message> mensagens) {
    _publicar(std::move(conversa), std::move(mensagens));
    Q_EMIT mudou();
}

void ConversaAberta::_publicar(std::optional<Conversation> conversa, QList<Message> mensagens) {
    const std::optional<QString> antes = idAberto();
    _atual = std::move(conversa);
    _mensagens = std::move(mensagens);
    if (idAberto() != antes) Q_EMIT abriu(idAberto().value_or(QString()));
}

bool ConversaAberta::editarAtual(const QString& conversaId,
                                 const std::function<void(Conversation&)>& mudanca) {
    if (!ehAberta(conversaId)) return false;
    Conversation c = *_atual;
    mudanca(c);
    mudarAtual(std::move(c));
    return true;
}

void ConversaAberta::fechar() {
    if (!_atual && _mensagens.isEmpty()) return;
    _publicar(std::nullopt, {});
    Q_EMIT mudou();
}

void ConversaAberta::mudarMensagens(QList<Message> mensagens) {
    _mensagens = std::move(mensagens);
    Q_EMIT mudou();
}

void ConversaAberta::mudarMensagens(const std::function<void(QList<Message>&)>& mudanca) {
    // Nearly every change puts one message at the end.
    crescimento_lento::abrirEspaco(_mensagens);
    mudanca(_mensagens);
    Q_EMIT mudou();
}

bool ConversaAberta::substituirMensagem(const Message& mensagem) {
    if (!ehAberta(mensagem.conversationId)) return false;
    // Looked for without writing: a write to a list shared with a reader copies every
    // message, and the one replaced is nearly always among the last.
    bool achou = false;
    for (qsizetype i = _mensagens.size() - 1; i >= 0; --i)
        if (_mensagens.at(i).id == mensagem.id) {
            _mensagens[i] = mensagem;
            achou = true;
        }
    if (achou) Q_EMIT mudou();
    return achou;
}

void ConversaAberta::mensagemRegravada(const Message& mensagem) {
    if (!substituirMensagem(mensagem)) Q_EMIT mudou();
}

void ConversaAberta::marcarRegrasDoProjeto(const QString& conversaId, bool ativas) {
    if (ativas == _regrasDoProjetoAtivas.contains(conversaId)) return;
    if (ativas)
        _regrasDoProjetoAtivas.insert(conversaId);
    else
        _regrasDoProjetoAtivas.remove(conversaId);
    Q_EMIT mudou();
}
