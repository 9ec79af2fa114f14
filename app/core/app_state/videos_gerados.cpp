/*
 * Writes a video card's new state into its stored message and tells the open conversation.
 * atualizarVideoGerado finds the part by its text, which serves as the job id, then re-reads the
 * message from the database and puts the new part into that copy. darCapaAAcao next hangs the file
 * and its cover on the tool action chosen by acaoDoVideo, and a "doc" copy may be appended. The
 * save comes last, so it carries all these changes at once.
 */
#include "core/app_state/videos_gerados.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/video/video_gerado.h"
#include "data/db.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Largest cover accepted, in bytes: 25 × 1024 × 1024. A file of exactly this size still passes.
constexpr qint64 kCapaMaxima = 26'214'400;

// The tool action that made the video: the record's tool call, else the one already
// holding the video's file.
int acaoDoVideo(const QList<AcaoDaIa>& acoes, const QString& chamada, const QString& caminho) {
    // The call id is tried over all actions before any file path. An empty id is skipped, since it
    // would match an action whose own id is empty.
    for (int i = 0; i < acoes.size(); ++i)
        if (!chamada.isEmpty() && acoes[i].id() == chamada) return i;
    for (int i = 0; i < acoes.size(); ++i)
        for (const MidiaDaAcao& m : acoes[i].midias())
            if (m.fonte == caminho) return i;
    return -1;
}

void darCapaAAcao(Message& m, const ContentPart& parte, const QString& capa) {
    const QString caminho = parte.path().value_or(QString());
    const QFileInfo info(capa);
    // A missing or oversized cover leaves the action as it was; the caller still saves the new
    // part.
    if (!info.isFile() || info.size() > kCapaMaxima) return;
    const Json registro = parte.infoDoVideo();
    const int i = acaoDoVideo(m.acoes, video_gerado::textoDoMembro(registro, "tool_call_id"), caminho);
    if (i < 0) return;
    MidiaDaAcao video;
    video.fonte = caminho;
    video.miniatura = capa;
    video.mime = u"video/mp4"_s;
    video.nome = u"video-"_s + parte.text().value_or(QString()) + u".mp4"_s;
    QList<MidiaDaAcao> midias;
    bool trocada = false;
    // The list is rebuilt with the video in its old place, so a repeated update replaces the entry
    // instead of adding a second one, and the other media keep their order.
    for (const MidiaDaAcao& antiga : m.acoes[i].midias()) {
        if (antiga.fonte == caminho) {
            midias << video;
            trocada = true;
        } else {
            midias << antiga;
        }
    }
    if (!trocada) midias << video;
    m.acoes[i] = m.acoes[i].comMidias(midias);
}

} // namespace

namespace app_state {

QCoro::Task<> atualizarVideoGerado(const Provedores& provedores, ConversaAberta& aberta, Message mensagem,
                                   ContentPart parte, std::optional<QString> capa,
                                   std::optional<ContentPart> copia) {
    const QString id = parte.text().value_or(QString());
    int posicao = -1;
    for (int i = 0; i < mensagem.parts.size(); ++i)
        if (mensagem.parts[i].type() == u"video_gerado" && mensagem.parts[i].text().value_or(QString()) == id)
            posicao = i;
    if (posicao < 0) co_return;
    // The stored copy may have moved on (another card, the answer's own saves): start from it.
    for (const Message& guardada : co_await servicos::db().listMessages(mensagem.conversationId))
        if (guardada.id == mensagem.id) {
            // The index is searched again because the stored parts may sit elsewhere than in the
            // message passed in. If the stored message lacks this job, the passed message and its
            // index stay in use.
            for (int i = 0; i < guardada.parts.size(); ++i)
                if (guardada.parts[i].type() == u"video_gerado" &&
                    guardada.parts[i].text().value_or(QString()) == id) {
                    mensagem = guardada;
                    posicao = i;
                }
        }
    mensagem.parts[posicao] = parte;

    if (!parte.sensitive() && parte.path() && capa) {
        // A failure here is only logged, so a bad cover can't stop the part from being saved.
        try {
            darCapaAAcao(mensagem, parte, *capa);
        } catch (...) {
            depuracao::escrever(u"[video] capa da ação: "_s +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (copia) {
        const auto conversa = co_await servicos::db().getConversation(mensagem.conversationId);
        const bool naConta = conversa && conversa->sincroniza && provedores.provedorDaSincronia().has_value();
        bool jaTem = false;
        for (const ContentPart& p : mensagem.parts)
            if (p.type() == u"doc" && p.nome() == copia->nome()) jaTem = true;
        if (!naConta && !jaTem) mensagem.parts << *copia;
    }
    // Saving precedes the notification: if the save throws, the open conversation is not told of a
    // state the database lacks.
    co_await servicos::db().upsertMessage(mensagem);
    aberta.mensagemRegravada(mensagem);
}

} // namespace app_state
