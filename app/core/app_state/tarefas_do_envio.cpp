// What a send asks of the long-task side: the mission slot and the local Markdown copy of
// a conversation.

#include "core/app_state/app_state.h"
#include "core/arquivo_atomico.h"
#include "core/depuracao.h"
#include "core/missao_longa.h"
#include "data/db.h"
#include "plataforma/pastas.h"

#include <QDir>

namespace {

// Letters, digits, ".", "_" and "-" stay; anything else would let an id leave the folder.
QString nomeDoArquivo(const QString& id) {
    QString nome;
    for (const QChar c : id)
        nome += (c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-') ? c : QChar(u'_');
    return nome + u".md"_qs;
}

QString markdownDe(const Conversation& conversa, const QList<Message>& mensagens) {
    QString md = u"# "_qs + conversa.title + u"\n"_qs;
    for (const Message& m : mensagens) {
        const QString texto = m.text();
        if (texto.isEmpty()) continue;
        const QString quem = m.role == u"user" ? u"Você"_qs : m.role == u"assistant" ? u"Lumora"_qs : m.role;
        md += u"\n## "_qs + quem + u"\n\n"_qs + texto + u"\n"_qs;
    }
    return md;
}

} // namespace

bool AppState::_deveAguardarVagaDaMissao(const Conversation& conversa) const {
    if (!modoCodigoDe(conversa) || conversa.segundoPlano) return false;
    const PoliticaTarefasLongas politica = politicaTarefasLongas();
    return politica.ativas && !MissoesLongas::instance().podeIniciarCiclo(conversa.id, politica);
}

QCoro::Task<> AppState::_arquivarLocalmente(Conversation conversa) {
    if (conversa.segundoPlano) co_return;
    // A copy that cannot be written must not undo the send that asked for it.
    try {
        const QList<Message> guardadas = co_await Db::instance().listMessages(conversa.id);
        const QString pasta = QDir(pastas::inicio()).filePath(u"chats"_qs);
        QDir().mkpath(pasta);
        co_await ArquivoAtomico::gravarTexto(QDir(pasta).filePath(nomeDoArquivo(conversa.id)),
                                             markdownDe(conversa, guardadas));
    } catch (...) {
        depuracao::escrever(u"[arquivo] copia local de "_qs + conversa.id + u" falhou: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
