/*
 * Looks up screen texts by their full Portuguese wording and returns the translation for a
 * language code, falling back to the Portuguese itself. Failed requests take the same path: the
 * status and error kind first choose a Portuguese sentence, which then goes through the ordinary
 * lookup. Both functions therefore depend on one constant table, built on first use and not
 * changed afterwards. A missing or misspelt entry raises no error, it just leaves Portuguese on an
 * English or Japanese screen.
 */
#include "core/texto/atendimento_textos.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace atendimento_textos {

namespace {
// The two translations of one Portuguese key, filled by position in the table: English first, then
// Japanese. Swapping the order would still compile and would show each language the other's text.
// An empty string counts as "no translation" in the lookup.
struct Entrada {
    QString en;
    QString ja;
};
// Portuguese -> English and Japanese; Spanish (and Portuguese) show the Portuguese text.
const QHash<QString, Entrada>& tabela() {
    // Keys are matched character by character, so accents, case and the final full stop are part
    // of them: "Resolução" and "Resolução (min)" are separate entries, and the priority "baixa" is
    // found only in lower case although it gives "Low". Rewording a Portuguese text means changing
    // the key here and the text passed in together. One key has one translation wherever it is
    // used, and a repeated key would keep only the last entry inserted. The names in braces, such
    // as {nome}, stay the same in all three languages because they are variables, not words to
    // translate.
    static const QHash<QString, Entrada> t{
        {u"O Zurorovavov Eve ainda não está ativo para esta caixa."_s,
         {u"Pro support is not active for this inbox yet."_s,
          u"この受信箱ではサポートProがまだ有効になっていません。"_s}},
        {u"Tentar de novo"_s, {u"Try again"_s, u"再試行"_s}},
        {u"Parte dos dados não carregou"_s,
         {u"Some of the data did not load"_s, u"一部のデータを読み込めませんでした"_s}},
        {u"Entre novamente na sua conta Lumora."_s,
         {u"Sign in to your Lumora account again."_s, u"Lumoraアカウントに再度ログインしてください。"_s}},
        {u"Você não tem permissão para esta ação."_s,
         {u"You do not have permission for this action."_s, u"この操作を行う権限がありません。"_s}},
        {u"Este item não está disponível. Atualize os dados."_s,
         {u"This item is not available. Refresh the data."_s,
          u"この項目は利用できません。データを更新してください。"_s}},
        {u"Revise os campos e tente novamente."_s,
         {u"Check the fields and try again."_s, u"入力内容を確認して、もう一度お試しください。"_s}},
        {u"O limite diário de campanhas foi atingido."_s,
         {u"The daily campaign limit has been reached."_s, u"キャンペーンの1日の上限に達しました。"_s}},
        {u"O limite desta operação foi atingido. Tente mais tarde."_s,
         {u"The limit for this operation has been reached. Try again later."_s,
          u"この操作の上限に達しました。しばらくしてからお試しください。"_s}},
        {u"Confira o modelo aprovado e o consentimento dos destinatários."_s,
         {u"Check the approved template and the recipients' consent."_s,
          u"承認済みテンプレートと受信者の同意を確認してください。"_s}},
        {u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente."_s,
         {u"This action could not be confirmed. Refresh the data before trying again."_s,
          u"この操作を確認できませんでした。再試行する前にデータを更新してください。"_s}},
        {u"Campanha"_s, {u"Campaign"_s, u"キャンペーン"_s}},
        {u"Não identificado"_s, {u"Unidentified"_s, u"不明"_s}},
        {u"Reabrir"_s, {u"Reopen"_s, u"再開"_s}},
        {u"O arquivo deve ter até 5 MB."_s,
         {u"The file must be 5 MB or less."_s, u"ファイルは5MB以下にしてください。"_s}},
        {u"Somente arquivos cadastrados aqui podem entrar nas respostas prontas."_s,
         {u"Only files registered here can be added to saved replies."_s,
          u"定型返信に追加できるのは、ここに登録したファイルだけです。"_s}},
        {u"Retirar do catálogo"_s, {u"Remove from catalogue"_s, u"カタログから削除"_s}},
        {u"Cadastrar anexo"_s, {u"Register attachment"_s, u"添付ファイルを登録"_s}},
        {u"Empresa e canais"_s, {u"Company and channels"_s, u"会社とチャネル"_s}},
        {u"Escolha a equipe que representa esta empresa para reunir seus canais."_s,
         {u"Choose the team that represents this company to bring its channels together."_s,
          u"チャネルをまとめるため、この会社を代表するチームを選んでください。"_s}},
        {u"Canais vinculados"_s, {u"Linked channels"_s, u"連携済みチャネル"_s}},
        {u"Vincular empresa"_s, {u"Link company"_s, u"会社を連携"_s}},
        {u"Consentimento para campanhas"_s, {u"Consent for campaigns"_s, u"キャンペーンへの同意"_s}},
        {u"Registre somente o consentimento explícito desta pessoa. Uma mensagem recebida não é consentimento."_s,
         {u"Record only this person's explicit consent. A message received is not consent."_s,
          u"この人の明示的な同意だけを記録してください。メッセージを受け取っただけでは同意になりません。"_s}},
        {u"Autorizou campanhas pelo WhatsApp"_s,
         {u"Agreed to WhatsApp campaigns"_s, u"WhatsAppキャンペーンに同意済み"_s}},
        {u"Origem do consentimento"_s, {u"Source of consent"_s, u"同意の取得元"_s}},
        {u"Referência da evidência"_s, {u"Evidence reference"_s, u"証跡の参照"_s}},
        {u"Use uma referência de auditoria, sem copiar mensagens nem dados sensíveis."_s,
         {u"Use an audit reference; do not copy messages or sensitive data."_s,
          u"監査用の参照を使い、メッセージや機密データはコピーしないでください。"_s}},
        {u"Registrar consentimento"_s, {u"Record consent"_s, u"同意を記録"_s}},
        {u"Revogar consentimento"_s, {u"Revoke consent"_s, u"同意を取り消す"_s}},
        {u"Zurorovavov Eve"_s, {u"Pro support"_s, u"Proサポート"_s}},
        {u"Atendimento"_s, {u"Support"_s, u"サポート"_s}},
        {u"Respostas prontas"_s, {u"Saved replies"_s, u"定型返信"_s}},
        {u"Macros"_s, {u"Macros"_s, u"マクロ"_s}},
        {u"Distribuição e SLA"_s, {u"Distribution and SLA"_s, u"振り分けとSLA"_s}},
        {u"Relatórios"_s, {u"Reports"_s, u"レポート"_s}},
        {u"Central de ajuda"_s, {u"Help centre"_s, u"ヘルプセンター"_s}},
        {u"Campanhas"_s, {u"Campaigns"_s, u"キャンペーン"_s}},
        {u"Etiquetas"_s, {u"Labels"_s, u"ラベル"_s}},
        {u"Nova resposta"_s, {u"New reply"_s, u"新しい返信"_s}},
        {u"Nova macro"_s, {u"New macro"_s, u"新しいマクロ"_s}},
        {u"Nova etiqueta"_s, {u"New label"_s, u"新しいラベル"_s}},
        {u"Novo artigo"_s, {u"New article"_s, u"新しい記事"_s}},
        {u"Nome"_s, {u"Name"_s, u"名前"_s}},
        {u"Atalho"_s, {u"Shortcut"_s, u"ショートカット"_s}},
        {u"Texto"_s, {u"Text"_s, u"テキスト"_s}},
        {u"Anexos cadastrados"_s, {u"Registered attachments"_s, u"登録済みの添付ファイル"_s}},
        {u"IDs de mídia desta caixa, separados por vírgula"_s,
         {u"Media IDs of this inbox, separated by commas"_s, u"この受信箱のメディアID（カンマ区切り）"_s}},
        {u"Variáveis: {nome}, {agente}, {empresa}"_s,
         {u"Variables: {nome}, {agente}, {empresa}"_s, u"変数：{nome}、{agente}、{empresa}"_s}},
        {u"Salvar"_s, {u"Save"_s, u"保存"_s}},
        {u"Cancelar"_s, {u"Cancel"_s, u"キャンセル"_s}},
        {u"Atualizar"_s, {u"Refresh"_s, u"更新"_s}},
        {u"Cor"_s, {u"Colour"_s, u"色"_s}},
        {u"Publicado"_s, {u"Published"_s, u"公開済み"_s}},
        {u"Rascunho"_s, {u"Draft"_s, u"下書き"_s}},
        {u"Adicionar ação"_s, {u"Add action"_s, u"アクションを追加"_s}},
        {u"Etiquetar"_s, {u"Label"_s, u"ラベル付け"_s}},
        {u"Atribuir"_s, {u"Assign"_s, u"割り当て"_s}},
        {u"Responder"_s, {u"Reply"_s, u"返信"_s}},
        {u"Resolver"_s, {u"Resolve"_s, u"解決"_s}},
        {u"Remover ação"_s, {u"Remove action"_s, u"アクションを削除"_s}},
        {u"Aplicar macro"_s, {u"Apply macro"_s, u"マクロを適用"_s}},
        {u"Aplicar esta sequência?"_s, {u"Apply this sequence?"_s, u"この手順を適用しますか？"_s}},
        {u"Executar"_s, {u"Run"_s, u"実行"_s}},
        {u"Prioridade"_s, {u"Priority"_s, u"優先度"_s}},
        {u"baixa"_s, {u"Low"_s, u"低"_s}},
        {u"normal"_s, {u"Normal"_s, u"通常"_s}},
        {u"alta"_s, {u"High"_s, u"高"_s}},
        {u"urgente"_s, {u"Urgent"_s, u"緊急"_s}},
        {u"Adiar"_s, {u"Snooze"_s, u"スヌーズ"_s}},
        {u"Até a próxima mensagem"_s, {u"Until the next message"_s, u"次のメッセージまで"_s}},
        {u"Em uma hora"_s, {u"In one hour"_s, u"1時間後"_s}},
        {u"Amanhã"_s, {u"Tomorrow"_s, u"明日"_s}},
        {u"Escolher data e hora"_s, {u"Choose date and time"_s, u"日時を選択"_s}},
        {u"Reativar"_s, {u"Reactivate"_s, u"再開する"_s}},
        {u"SLA atrasado"_s, {u"SLA overdue"_s, u"SLA超過"_s}},
        {u"Conversa adiada"_s, {u"Conversation snoozed"_s, u"スヌーズ中の会話"_s}},
        {u"Pedir avaliação"_s, {u"Request rating"_s, u"評価を依頼"_s}},
        {u"Conversa resolvida"_s, {u"Conversation resolved"_s, u"解決済みの会話"_s}},
        {u"Mencionar pessoa"_s, {u"Mention person"_s, u"メンバーをメンション"_s}},
        {u"Nota interna"_s, {u"Internal note"_s, u"社内メモ"_s}},
        {u"Fuso horário"_s, {u"Time zone"_s, u"タイムゾーン"_s}},
        {u"Horário comercial"_s, {u"Business hours"_s, u"営業時間"_s}},
        {u"Dia"_s, {u"Day"_s, u"曜日"_s}},
        {u"Início"_s, {u"Start"_s, u"開始"_s}},
        {u"Fim"_s, {u"End"_s, u"終了"_s}},
        {u"Seg"_s, {u"Mon"_s, u"月"_s}},
        {u"Ter"_s, {u"Tue"_s, u"火"_s}},
        {u"Qua"_s, {u"Wed"_s, u"水"_s}},
        {u"Qui"_s, {u"Thu"_s, u"木"_s}},
        {u"Sex"_s, {u"Fri"_s, u"金"_s}},
        {u"Sáb"_s, {u"Sat"_s, u"土"_s}},
        {u"Dom"_s, {u"Sun"_s, u"日"_s}},
        {u"Mensagem fora do horário"_s, {u"Out-of-hours message"_s, u"営業時間外メッセージ"_s}},
        {u"Equipe"_s, {u"Team"_s, u"チーム"_s}},
        {u"Adicionar equipe"_s, {u"Add team"_s, u"チームを追加"_s}},
        {u"Capacidade"_s, {u"Capacity"_s, u"対応上限"_s}},
        {u"Agentes"_s, {u"Agents"_s, u"担当者"_s}},
        {u"Primeira resposta (min)"_s, {u"First response (min)"_s, u"初回応答（分）"_s}},
        {u"Resolução (min)"_s, {u"Resolution (min)"_s, u"解決（分）"_s}},
        {u"Pesquisa ao resolver"_s, {u"Survey on resolution"_s, u"解決時のアンケート"_s}},
        {u"Limite diário de destinatários"_s, {u"Daily recipient limit"_s, u"1日の受信者上限"_s}},
        {u"Volume"_s, {u"Volume"_s, u"件数"_s}},
        {u"Primeira resposta"_s, {u"First response"_s, u"初回応答"_s}},
        {u"Resolução"_s, {u"Resolution"_s, u"解決"_s}},
        {u"Avaliações"_s, {u"Ratings"_s, u"評価"_s}},
        {u"Por agente"_s, {u"By agent"_s, u"担当者別"_s}},
        {u"Por canal"_s, {u"By channel"_s, u"チャネル別"_s}},
        {u"Por etiqueta"_s, {u"By label"_s, u"ラベル別"_s}},
        {u"Últimos 30 dias"_s, {u"Last 30 days"_s, u"過去30日間"_s}},
        {u"Sem dados"_s, {u"No data"_s, u"データなし"_s}},
        {u"Nenhum item"_s, {u"No items"_s, u"項目なし"_s}},
        {u"Modelo aprovado"_s, {u"Approved template"_s, u"承認済みテンプレート"_s}},
        {u"Idioma do modelo"_s, {u"Template language"_s, u"テンプレートの言語"_s}},
        {u"Destinatários com opt-in"_s, {u"Opted-in recipients"_s, u"オプトイン済みの受信者"_s}},
        {u"Somente WhatsApp, modelos aprovados e consentimento conferido no servidor."_s,
         {u"WhatsApp only, approved templates and consent checked on the server."_s,
          u"WhatsAppのみ。承認済みテンプレートと同意はサーバーで確認されます。"_s}},
        {u"Criar campanha"_s, {u"Create campaign"_s, u"キャンペーンを作成"_s}},
        {u"Confirmar campanha"_s, {u"Confirm campaign"_s, u"キャンペーンを確定"_s}},
        {u"Buscar artigos"_s, {u"Search articles"_s, u"記事を検索"_s}},
        {u"Abrir central pública"_s, {u"Open public help centre"_s, u"公開ヘルプセンターを開く"_s}},
        {u"Salvo."_s, {u"Saved."_s, u"保存しました。"_s}},
        {u"Operação concluída."_s, {u"Done."_s, u"完了しました。"_s}},
        {u"Não foi possível carregar o atendimento."_s,
         {u"Support could not be loaded."_s, u"サポートを読み込めませんでした。"_s}},
        {u"A conta mudou. Abra novamente."_s,
         {u"The account changed. Open it again."_s, u"アカウントが変わりました。もう一度開いてください。"_s}},
        {u"Preencha os campos obrigatórios."_s,
         {u"Fill in the required fields."_s, u"必須項目を入力してください。"_s}},
        {u"Enviado"_s, {u"Sent"_s, u"送信済み"_s}},
        {u"Ignorado"_s, {u"Skipped"_s, u"対象外"_s}},
        {u"Pendente"_s, {u"Pending"_s, u"待機中"_s}},
        {u"Incerto"_s, {u"Uncertain"_s, u"未確認"_s}},
        {u"Falha"_s, {u"Failed"_s, u"失敗"_s}},
        {u"Todas"_s, {u"All"_s, u"すべて"_s}},
        {u"Atrasadas"_s, {u"Overdue"_s, u"期限超過"_s}},
        {u"Adiadas"_s, {u"Snoozed"_s, u"スヌーズ中"_s}},
        {u"Copiar link"_s, {u"Copy link"_s, u"リンクをコピー"_s}},
        {u"Anexo"_s, {u"Attachment"_s, u"添付ファイル"_s}},
        {u"Usar resposta"_s, {u"Use reply"_s, u"返信を使う"_s}},
        {u"Enviar resposta pronta?"_s, {u"Send saved reply?"_s, u"定型返信を送信しますか？"_s}},
        {u"A resposta e os anexos serão enviados ao contato."_s,
         {u"The reply and its attachments will be sent to the contact."_s,
          u"返信と添付ファイルが連絡先に送信されます。"_s}},
        {u"Agendamento inválido."_s, {u"Invalid schedule."_s, u"スケジュールが無効です。"_s}},
        {u"Recurso indisponível ou sem permissão."_s,
         {u"Unavailable or not permitted."_s, u"利用できないか、権限がありません。"_s}},
        {u"IDs separados por vírgula"_s, {u"IDs separated by commas"_s, u"カンマ区切りのID"_s}},
    };
    // The reference stays valid until the program ends, because the hash is a function-local
    // static. C++ builds it once, on the first call, even if several threads arrive together.
    return t;
}
} // namespace

// Translates one text and has no failure result: whatever goes wrong, the caller gets back the
// text it passed. For example, "Salvar" with "en" gives "Save", with "ja" gives "保存", and with
// "es" stays "Salvar". The text must be the complete key; a sentence already joined with a name or
// a number will not be found.
QString textoAtendimento(const QString& portugues, const QString& idioma) {
    // The iterator points into the shared table, so it stays usable for the rest of the function
    // only because nothing modifies that hash.
    const auto it = tabela().constFind(portugues);
    // This must come before the entry is read, since the end iterator has no value behind it. An
    // empty or unknown text leaves here unchanged in every language.
    if (it == tabela().constEnd()) return portugues;
    // The code is compared exactly, so "EN" or "en-US" does not count as English and falls through
    // to the Portuguese. The emptiness test keeps a half-filled entry from showing a blank label.
    if (idioma == u"en" && !it->en.isEmpty()) return it->en;
    if (idioma == u"ja" && !it->ja.isEmpty()) return it->ja;
    // Reached for Portuguese, Spanish, an empty or unlisted language code, and an entry whose
    // translation is empty.
    return portugues;
}

// Meant for failures only: a success status such as 200 has no case of its own and would also
// yield the "could not be confirmed" sentence. The status decides first, and the kind is consulted
// just for 429 and 409. Traced: 429 with "atendimento_limite_diario" and "en" picks the daily
// campaign sentence, and the table turns it into "The daily campaign limit has been reached."
QString textoErroAtendimento(std::optional<int> status, const QString& tipo, const QString& idioma) {
    // Choosing the sentence is kept apart from translating it, so every branch returns Portuguese
    // and the lookup happens in one place. Each sentence returned here has to equal a table key
    // exactly; a new one needs its own entry or it will appear untranslated.
    const auto frase = [&]() -> QString {
        // The optional must be tested before the switch, because dereferencing it while empty is
        // undefined behaviour.
        if (!status)
            return u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente."_s;
        switch (*status) {
        case 401:
            return u"Entre novamente na sua conta Lumora."_s;
        case 403:
            return u"Você não tem permissão para esta ação."_s;
        case 404:
            return u"Este item não está disponível. Atualize os dados."_s;
        // Both statuses share one sentence, so the person is not told which field was refused.
        case 400:
        case 422:
            return u"Revise os campos e tente novamente."_s;
        // The 5 MB figure is fixed wording and is not read from any limit, so a change of limit
        // has to be made in this sentence, in its table key and in both translations.
        case 413:
            return u"O arquivo deve ter até 5 MB."_s;
        // Two different limits arrive with the same status, and the kind tells them apart. Any
        // kind other than the exact daily one, including an empty string, gets the general "try
        // later" sentence.
        case 429:
            return tipo == u"atendimento_limite_diario"
                       ? u"O limite diário de campanhas foi atingido."_s
                       : u"O limite desta operação foi atingido. Tente mais tarde."_s;
        // Only the campaign authorisation kind has its own advice. Any other conflict leaves the
        // switch and gets the general sentence, which asks for a refresh before another attempt.
        case 409:
            if (tipo == u"atendimento_campanha_nao_autorizada")
                return u"Confira o modelo aprovado e o consentimento dos destinatários."_s;
            break;
        default:
            break;
        }
        // Shared ending for other conflicts and for statuses without a case, such as 500. It is
        // the same text as for a missing status, so the two copies should change together, along
        // with the table key.
        return u"Não foi possível confirmar esta ação. Atualize os dados antes de tentar novamente."_s;
    };
    // The lambda captures by reference and runs at once, while the parameters are still alive.
    // Passing its result through the lookup gives errors the same language fallback as labels:
    // status 403 with "es" shows the Portuguese permission sentence.
    return textoAtendimento(frase(), idioma);
}

} // namespace atendimento_textos
