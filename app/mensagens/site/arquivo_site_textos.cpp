/*
 * Translates fixed Portuguese interface texts into English or Japanese, using the Portuguese text
 * itself as the key. textoArquivoSite is the way in: it settles the language first, then looks the
 * text up in a hash that indice builds from kTabela on first use. Whatever cannot be translated
 * comes back as the Portuguese it was given, so a missing row shows as untranslated text and not
 * as an error. The bulk-action labels and refusal texts pass through here by way of textoSite, and
 * their wording must agree with the table.
 */
#include "mensagens/site/arquivo_site_textos.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace arquivo_site_textos {

namespace {

// Rows are filled by position, Portuguese first. There is no Spanish column, unlike the chat
// window's own texts, so a new language needs a field here, a value in each row and a branch in
// textoArquivoSite.
struct Entrada {
    QStringView pt, en, ja;
};

// Keyed by the exact Portuguese text, accents and final full stops included.
constexpr Entrada kTabela[] = {
    {u"Arquivo", u"Archive", u"保管"},
    {u"Sincronize o histórico antigo antes de excluir.", u"Sync the older history before deleting.",
     u"削除する前に古い履歴を同期してください。"},
    {u"Atualize a lista para sincronizar o estado do site.",
     u"Refresh the list to sync the site conversation status.",
     u"一覧を更新してサイトの会話の状態を同期してください。"},
    {u"Arquivar", u"Archive", u"アーカイブ"},
    {u"Desarquivar", u"Unarchive", u"アーカイブ解除"},
    {u"Marcar como lida", u"Mark as read", u"既読にする"},
    {u"Marcar como não lida", u"Mark as unread", u"未読にする"},
    {u"Etiquetar", u"Label", u"ラベルを追加"},
    {u"Concluir", u"Complete", u"完了"},
    {u"Excluir", u"Delete", u"削除"},
    {u"Arquivadas do site", u"Archived site chats", u"サイトのアーカイブ"},
    {u"Excluir conversas do site", u"Delete site conversations", u"サイトの会話を削除"},
    {u"A conversa será removida do servidor e dos aparelhos da equipe. Você terá alguns segundos para "
     u"desfazer.",
     u"The conversation will be removed from the server and team devices. You will have a few seconds to "
     u"undo.",
     u"サーバーとチームの端末から会話を削除します。数秒間は取り消せます。"},
    {u"Cancelar", u"Cancel", u"キャンセル"},
    {u"Salvar", u"Save", u"保存"},
    {u"Adicionar etiquetas, separadas por vírgula.", u"Add labels, separated by commas.",
     u"ラベルをカンマで区切って追加します。"},
    {u"Motivo da conclusão", u"Reason for completing", u"完了の理由"},
    {u"Resolvida", u"Resolved", u"解決済み"},
    {u"Sem resposta", u"No reply", u"返信なし"},
    {u"Outro motivo", u"Other reason", u"その他"},
    {u"Exclusão agendada.", u"Deletion scheduled.", u"削除を予約しました。"},
    {u"Conversas atualizadas.", u"Conversations updated.", u"会話を更新しました。"},
    {u"Desfazer", u"Undo", u"元に戻す"},
    {u"Cancelar seleção", u"Cancel selection", u"選択を解除"},
    {u"selecionadas", u"selected", u"件選択中"},
    {u"Selecionar todas do filtro", u"Select all in this filter", u"フィルター内をすべて選択"},
    {u"Ações", u"Actions", u"操作"},
    {u"Selecione uma conversa.", u"Select a conversation.", u"会話を選択してください。"},
    {u"Selecione até 500 conversas por ação.", u"Select up to 500 conversations per action.",
     u"一度に選択できる会話は500件までです。"},
    {u"Esta ação vale apenas para conversas do site.", u"This action only applies to site conversations.",
     u"サイトの会話にのみ適用できます。"},
    {u"Esta caixa ainda não oferece ações em massa.", u"This inbox does not support bulk actions yet.",
     u"この受信箱は一括操作にまだ対応していません。"},
    {u"Há uma exclusão aguardando o prazo para desfazer.",
     u"A deletion is waiting for the undo period to end.", u"取り消し期限を待っている削除があります。"},
    {u"Você precisa de permissão para responder em todas as caixas.",
     u"You need permission to reply in every inbox.", u"すべての受信箱で返信権限が必要です。"},
    {u"Só o dono ou administrador da caixa pode excluir.",
     u"Only the inbox owner or administrator can delete.", u"受信箱の所有者または管理者のみ削除できます。"},
    {u"Há conversas já arquivadas na seleção.", u"Some selected conversations are already archived.",
     u"アーカイブ済みの会話が含まれています。"},
    {u"Há conversas fora do arquivo na seleção.", u"Some selected conversations are not archived.",
     u"アーカイブされていない会話が含まれています。"},
    {u"Há conversas já concluídas na seleção.", u"Some selected conversations are already completed.",
     u"完了済みの会話が含まれています。"},
    {u"Não foi possível confirmar a ação. Atualize a lista.",
     u"The action could not be confirmed. Refresh the list.",
     u"操作を確認できませんでした。一覧を更新してください。"},
};

const QHash<QStringView, const Entrada*>& indice() {
    // Built once, on the first call, and only read afterwards. Keys are views of string literals
    // and values point into kTabela; both last as long as the program, so nothing is copied and
    // nothing dangles. A Portuguese text repeated further down the table would replace the earlier
    // row.
    static const QHash<QStringView, const Entrada*> h = [] {
        QHash<QStringView, const Entrada*> r;
        for (const Entrada& e : kTabela)
            r.insert(e.pt, &e);
        return r;
    }();
    return h;
}

} // namespace

QString textoArquivoSite(const QString& texto, const QString& codigo) {
    const bool en = codigo == u"en";
    // Portuguese, Spanish and unknown codes leave here without a lookup.
    if (!en && codigo != u"ja") return texto;
    // A missing key gives a null pointer. The match is on the whole text: "Excluir" in "ja" gives
    // "削除", while "Excluir." finds no row and comes back as it is. Text with a number or name
    // joined in would miss too, so fixed parts have to be translated before they are combined.
    const Entrada* e = indice().value(QStringView(texto));
    if (!e) return texto;
    return (en ? e->en : e->ja).toString();
}

} // namespace arquivo_site_textos
