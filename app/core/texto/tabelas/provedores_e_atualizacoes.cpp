// Choosing and keeping providers: the provider picker with its groups and presets, the
// local server search, and the updates of the official clients.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Escolher provedor", u"Choose a provider", u"Elegir proveedor", u"プロバイダーを選ぶ"},
    {u"Escolha o provedor", u"Choose the provider", u"Elige el proveedor", u"プロバイダーを選択"},
    {u"Procurando…", u"Searching…", u"Buscando…", u"検索中…"},
    {u"Encontrar servidor neste computador", u"Find a server on this computer",
     u"Buscar servidor en este equipo", u"このコンピューターでサーバーを探す"},
    {u"Nenhum servidor local respondeu neste computador.", u"No local server answered on this computer.",
     u"Ningún servidor local respondió en este equipo.",
     u"このコンピューターのローカルサーバーは応答しませんでした。"},
    {u"Mais de um servidor encontrado. Escolha abaixo.", u"More than one server found. Choose one below.",
     u"Se encontró más de un servidor. Elige uno abajo.",
     u"複数のサーバーが見つかりました。下から選んでください。"},
    // The picker's groups.
    {u"Da casa", u"From Lumora", u"De Lumora", u"Lumora 提供"},
    {u"Assinaturas oficiais", u"Official subscriptions", u"Suscripciones oficiales",
     u"公式サブスクリプション"},
    {u"Neste computador", u"On this computer", u"En este equipo", u"このコンピューター"},
    {u"Na nuvem", u"In the cloud", u"En la nube", u"クラウド"},
    {u"Personalizado", u"Custom", u"Personalizado", u"カスタム"},
    // The presets.
    {u"OpenAI Codex (minha conta)", u"OpenAI Codex (my account)", u"OpenAI Codex (mi cuenta)", u"OpenAI Codex（自分のアカウント）"},
    {u"Claude (minha conta)", u"Claude (my account)", u"Claude (mi cuenta)", u"Claude（自分のアカウント）"},
    {u"Google Gemini (minha conta)", u"Google Gemini (my account)", u"Google Gemini (mi cuenta)", u"Google Gemini（自分のアカウント）"},
    {u"GitHub Copilot (minha conta)", u"GitHub Copilot (my account)", u"GitHub Copilot (mi cuenta)", u"GitHub Copilot（自分のアカウント）"},
    {u"Qwen Alibaba (minha conta)", u"Qwen Alibaba (my account)", u"Qwen Alibaba (mi cuenta)", u"Qwen Alibaba（自分のアカウント）"},
    {u"Z.ai (minha conta)", u"Z.ai (my account)", u"Z.ai (mi cuenta)", u"Z.ai（自分のアカウント）"},
    {u"DeepSeek (minha conta)", u"DeepSeek (my account)", u"DeepSeek (mi cuenta)", u"DeepSeek（自分のアカウント）"},
    {u"Muse Code (minha conta)", u"Muse Code (my account)", u"Muse Code (mi cuenta)", u"Muse Code（自分のアカウント）"},
    {u"Personalizado (compatível com OpenAI)", u"Custom (OpenAI-compatible)",
     u"Personalizado (compatible con OpenAI)", u"カスタム（OpenAI 互換）"},
    {u"Provedor sugerido. Crie a conta e use sua chave pessoal.",
     u"Suggested provider. Create an account and use your personal key.",
     u"Proveedor sugerido. Crea la cuenta y usa tu clave personal.",
     u"おすすめのプロバイダーです。アカウントを作成し、個人用のキーを使ってください。"},
    {u"Usa o Coding Plan ou a chave da Alibaba configurados no Qwen Code oficial.",
     u"Uses the Coding Plan or the Alibaba key set up in the official Qwen Code.",
     u"Usa el Coding Plan o la clave de Alibaba configurados en el Qwen Code oficial.",
     u"公式 Qwen Code に設定した Coding Plan または Alibaba のキーを使います。"},
    {u"Compatível com OpenAI.", u"OpenAI-compatible.", u"Compatible con OpenAI.", u"OpenAI 互換。"},
    {u"Use sua própria chave da API de modelos da Meta; o uso é cobrado na sua conta.",
     u"Use your own key for Meta's model API; usage is billed to your account.",
     u"Usa tu propia clave de la API de modelos de Meta; el uso se cobra en tu cuenta.",
     u"Meta のモデル API の自分のキーを使います。利用料金はご自身のアカウントに請求されます。"},
    {u"Modelos do Ollama rodando neste computador.", u"Ollama models running on this computer.",
     u"Modelos de Ollama que se ejecutan en este equipo.",
     u"このコンピューターで動いている Ollama のモデル。"},
    {u"Servidor local compatível com OpenAI do LM Studio.", u"LM Studio's local OpenAI-compatible server.",
     u"Servidor local de LM Studio compatible con OpenAI.", u"LM Studio の OpenAI 互換ローカルサーバー。"},
    {u"Servidor local do llama.cpp em modo OpenAI.", u"llama.cpp's local server in OpenAI mode.",
     u"Servidor local de llama.cpp en modo OpenAI.", u"OpenAI モードで動く llama.cpp のローカルサーバー。"},
    {u"Qualquer endpoint /v1/chat/completions.", u"Any /v1/chat/completions endpoint.",
     u"Cualquier endpoint /v1/chat/completions.", u"任意の /v1/chat/completions エンドポイント。"},
    // Updates of the official clients.
    {u"Atualizações disponíveis", u"Updates available", u"Actualizaciones disponibles",
     u"利用可能なアップデート"},
    {u"Provedores da sua conta em dia", u"Your account's providers are up to date",
     u"Los proveedores de tu cuenta están al día", u"アカウントのプロバイダーは最新です"},
    {u"Conferir", u"Check", u"Comprobar", u"確認"},
    {u"Atualizar todos", u"Update all", u"Actualizar todos", u"すべて更新"},
    {u"Atualizar automaticamente", u"Update automatically", u"Actualizar automáticamente", u"自動で更新"},
    {u"Ao abrir o app e uma vez por dia, pelo instalador oficial de cada provedor, sem interromper "
     u"conversas.",
     u"When the app opens and once a day, through each provider's official installer, without interrupting "
     u"chats.",
     u"Al abrir la app y una vez al día, con el instalador oficial de cada proveedor, sin interrumpir "
     u"conversaciones.",
     u"アプリを開いたときと 1 日 1 "
     u"回、各プロバイダーの公式インストーラーで更新します。会話は中断されません。"},
    {u"Copiar", u"Copy", u"Copiar", u"コピー"},
    {u"Verificando compatibilidade Code…", u"Checking Code compatibility…",
     u"Verificando compatibilidad con Code…", u"Code との互換性を確認中…"},
    {u"Há uma conversa usando este provedor agora. Atualize quando ela terminar.",
     u"A chat is using this provider right now. Update it when that chat finishes.",
     u"Hay una conversación usando este proveedor ahora. Actualízalo cuando termine.",
     u"現在このプロバイダーを使っている会話があります。会話が終わってから更新してください。"},
    {u"Já existe uma atualização em andamento.", u"An update is already in progress.",
     u"Ya hay una actualización en curso.", u"すでにアップデートを実行中です。"},
    {u"Cliente oficial não encontrado neste computador.", u"Official client not found on this computer.",
     u"No se encontró el cliente oficial en este equipo.",
     u"このコンピューターに公式クライアントが見つかりません。"},
    {u"Este cliente não oferece atualização automática neste computador.",
     u"This client doesn't offer automatic updates on this computer.",
     u"Este cliente no ofrece actualización automática en este equipo.",
     u"このクライアントは、このコンピューターでの自動アップデートに対応していません。"},
    // Plan mode with an official client.
    {u"O Plano com a assinatura Claude Code ainda não tem isolamento de políticas gerenciadas auditado. Use "
     u"uma "
     u"API ou IA local.",
     u"Plan with the Claude Code subscription doesn't have audited managed-policy isolation yet. Use an API "
     u"or "
     u"local AI.",
     u"El Plan con la suscripción de Claude Code todavía no tiene un aislamiento de políticas gestionadas "
     u"auditado. Usa una API o IA local.",
     u"Claude Code のサブスクリプションによるプランには、監査済みの管理ポリシー分離がまだありません。API "
     u"またはローカル AI を使ってください。"},
    {u"Este sistema ainda não tem isolamento de leitura auditado para o Plano deste cliente.",
     u"This system doesn't have audited read isolation for this client's Plan yet.",
     u"Este sistema todavía no tiene aislamiento de lectura auditado para el Plan de este cliente.",
     u"このシステムには、このクライアントのプラン用の監査済み読み取り分離がまだありません。"},
    {u"Este cliente oficial ainda não oferece investigação com isolamento de leitura verificável no Lumora. "
     u"Escolha outro provedor para criar o plano; a execução só começa após sua aprovação.",
     u"This official client doesn't offer investigation with verifiable read isolation in Lumora yet. Choose "
     u"another provider to create the plan; nothing runs until you approve it.",
     u"Este cliente oficial todavía no ofrece investigación con aislamiento de lectura verificable en "
     u"Lumora. "
     u"Elige otro proveedor para crear el plan; la ejecución solo empieza tras tu aprobación.",
     u"この公式クライアントは、Lumora "
     u"で検証可能な読み取り分離による調査にまだ対応していません。プランの作成には"
     u"別のプロバイダーを選んでください。実行はあなたが承認してから始まります。"},
    // The notices of an update of an official client (pieces joined around the client's name).
    {u"atualizado para", u"updated to", u"actualizado a", u"を更新しました:"},
    {u"modelos novos", u"new models", u"modelos nuevos", u"新しいモデル"},
    {u"Não consegui atualizar o", u"Could not update", u"No pude actualizar", u"更新できませんでした:"},
    {u"Veja o passo manual em Ajustes › Provedores.", u"See the manual step in Settings › Providers.",
     u"Consulta el paso manual en Ajustes › Proveedores.",
     u"設定 › プロバイダーで手動の手順を確認してください。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
