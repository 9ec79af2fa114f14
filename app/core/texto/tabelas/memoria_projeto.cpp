// Translation rows of the project memory: its page, the indicator and the checkpoints it
// lists, the refusals of its files; and, apart, the labels it writes into those files.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Memória do projeto", u"Project memory", u"Memoria del proyecto", u"プロジェクトメモリ"},
    // Refusals of the memory files.
    {u"A conta desta operação mudou.", u"The account of this operation changed.", u"La cuenta de esta operación cambió.",
     u"この操作のアカウントが変わりました。"},
    {u"A escrita exige uma conta e sua validação.", u"Writing needs an account and its validation.",
     u"La escritura requiere una cuenta y su validación.", u"書き込みにはアカウントとその検証が必要です。"},
    {u"A memória exige uma raiz de projeto absoluta.", u"Project memory needs an absolute project root.",
     u"La memoria requiere una raíz de proyecto absoluta.", u"メモリには絶対パスのプロジェクトルートが必要です。"},
    {u"A memória mudou. Revise uma nova proposta.", u"The memory changed. Review a new proposal.",
     u"La memoria cambió. Revisa una nueva propuesta.", u"メモリが変更されました。新しい提案を確認してください。"},
    {u"A memória não está em UTF-8 válido.", u"The memory file is not valid UTF-8.",
     u"El archivo de memoria no es UTF-8 válido.", u"メモリファイルが有効な UTF-8 ではありません。"},
    {u"A memória precisa ficar dentro do projeto.", u"Project memory must stay inside the project.",
     u"La memoria debe quedarse dentro del proyecto.", u"メモリはプロジェクト内に置く必要があります。"},
    {u"A proposta pertence a outro projeto ou conta.", u"The proposal belongs to another project or account.",
     u"La propuesta pertenece a otro proyecto o cuenta.", u"この提案は別のプロジェクトまたはアカウントのものです。"},
    {u"As cinco seções do resumo são obrigatórias.", u"The summary's five sections are required.",
     u"Las cinco secciones del resumen son obligatorias.", u"要約の5つのセクションはすべて必須です。"},
    {u"Backup de memória divergente.", u"A memory backup with the same name holds other content.",
     u"Una copia de la memoria con el mismo nombre tiene otro contenido.",
     u"同じ名前のメモリバックアップに別の内容があります。"},
    {u"Caminho de memória inválido.", u"Invalid memory path.", u"Ruta de memoria no válida.", u"メモリのパスが無効です。"},
    {u"Delimitadores da memória estão incompletos ou duplicados.", u"The memory markers are incomplete or duplicated.",
     u"Los delimitadores de la memoria están incompletos o duplicados.", u"メモリの区切りが不完全か重複しています。"},
    {u"Documento de memória excede o limite.", u"The memory document exceeds the limit.",
     u"El documento de memoria supera el límite.", u"メモリ文書が上限を超えています。"},
    {u"Identificador da sessão inválido.", u"Invalid session identifier.", u"Identificador de sesión no válido.",
     u"セッション識別子が無効です。"},
    {u"Marcador do resumo portátil inválido.", u"Invalid portable summary marker.",
     u"Marcador del resumen portátil no válido.", u"ポータブル要約のマーカーが無効です。"},
    {u"Memória não pode atravessar links simbólicos.", u"Project memory cannot go through symbolic links.",
     u"La memoria no puede atravesar enlaces simbólicos.", u"メモリはシンボリックリンクを経由できません。"},
    {u"Não foi possível confirmar a gravação da memória.", u"The memory write could not be confirmed.",
     u"No se pudo confirmar la escritura de la memoria.", u"メモリの書き込みを確認できませんでした。"},
    {u"Não inclua os delimitadores na proposta.", u"Do not include the markers in the proposal.",
     u"No incluyas los delimitadores en la propuesta.", u"提案に区切りを含めないでください。"},
    {u"O transporte da pasta de rede ainda não valida links simbólicos. Use o executor SSH.",
     u"The network folder transport does not check symbolic links yet. Use the SSH executor.",
     u"El transporte de la carpeta de red todavía no valida enlaces simbólicos. Usa el ejecutor SSH.",
     u"ネットワークフォルダーの転送はまだシンボリックリンクを検証できません。SSH 実行環境を使ってください。"},
    {u"Resumo aceita somente cinco seções com fatos curtos.", u"A summary accepts only five sections of short facts.",
     u"El resumen solo acepta cinco secciones con hechos breves.", u"要約に使えるのは短い事実からなる5つのセクションだけです。"},
    {u"Resumo portátil inválido ou grande demais.", u"The portable summary is invalid or too large.",
     u"El resumen portátil no es válido o es demasiado grande.", u"ポータブル要約が無効か、大きすぎます。"},
    {u"Sem conexão com o servidor do projeto.", u"No connection to the project's server.",
     u"Sin conexión con el servidor del proyecto.", u"プロジェクトのサーバーに接続されていません。"},
    // The memory page and its indicator.
    {u"Primeira parte", u"First part", u"Primera parte", u"最初のページ"},
    {u"Parte anterior", u"Previous part", u"Parte anterior", u"前のページ"},
    {u"Próxima parte", u"Next part", u"Siguiente parte", u"次のページ"},
    {u"Última parte", u"Last part", u"Última parte", u"最後のページ"},
    {u"Desfazer esta etapa", u"Undo this stage", u"Deshacer esta etapa", u"この段階を元に戻す"},
    {u"Não foi possível atualizar a memória do projeto.", u"Project memory could not be updated.",
     u"No se pudo actualizar la memoria del proyecto.", u"プロジェクトメモリを更新できませんでした。"},
    {u"Diário", u"Journal", u"Diario", u"作業日誌"},
    {u"Checkpoints", u"Checkpoints", u"Puntos de control", u"チェックポイント"},
    {u"Resumos", u"Summaries", u"Resúmenes", u"要約"},
    {u"Prévia das alterações", u"Review changes", u"Revisar cambios", u"変更を確認"},
    {u"Aceitar alterações", u"Accept changes", u"Aceptar cambios", u"変更を適用"},
    {u"Rejeitar", u"Reject", u"Rechazar", u"却下"},
    {u"Proposta pendente", u"Pending proposal", u"Propuesta pendiente", u"提案を確認してください"},
    {u"Nenhuma memória criada.", u"No project memory yet.", u"Todavía no hay memoria del proyecto.",
     u"メモリはまだありません。"},
    {u"Nenhuma entrada no diário.", u"No journal entries yet.", u"Todavía no hay entradas en el diario.",
     u"日誌はまだありません。"},
    {u"Nenhum resumo salvo.", u"No saved summaries yet.", u"Todavía no hay resúmenes guardados.",
     u"要約はまだありません。"},
    {u"Nenhum checkpoint disponível.", u"No checkpoints available.", u"No hay puntos de control disponibles.",
     u"チェックポイントはまだありません。"},
    {u"Aguardando executor do projeto.", u"Waiting for the project executor.", u"Esperando al ejecutor del proyecto.",
     u"プロジェクトの実行環境を待っています。"},
    {u"Ainda não atualizada", u"Not updated yet", u"Todavía sin actualizar", u"未更新"},
    {u"Atualizada em", u"Updated on", u"Actualizada el", u"更新日時"},
    {u"Atualizar sozinho", u"Update automatically", u"Actualizar automáticamente", u"自動更新"},
    {u"Aplica as propostas às seções do Lumora sem pedir confirmação. O conteúdo do usuário é preservado.",
     u"Applies proposals to Lumora sections without asking for confirmation. Your content is preserved.",
     u"Aplica las propuestas a las secciones de Lumora sin pedir confirmación. Se conserva tu contenido.",
     u"確認せずに Lumora のセクションに提案を適用します。ユーザーの内容は保持されます。"},
    {u"Checkpoints automáticos", u"Automatic checkpoints", u"Puntos de control automáticos",
     u"自動チェックポイント"},
    {u"Salva etapas na branch de trabalho do Lumora, sem push e sem alterar sua branch.",
     u"Saves completed steps on the Lumora working branch, without pushing or changing your branch.",
     u"Guarda etapas en la rama de trabajo de Lumora, sin hacer push ni cambiar tu rama.",
     u"完了した作業を Lumora の作業ブランチに保存します。プッシュや元のブランチの変更は行いません。"},
    {u"Nova entrada para a memória", u"New memory entry", u"Nueva entrada de memoria", u"メモリへの新しい項目"},
    {u"O Lumora propõe uma alteração; revise o diff antes de aceitar.",
     u"Lumora proposes a change; review the diff before accepting.",
     u"Lumora propone un cambio; revisa el diff antes de aceptar.",
     u"Lumora が変更を提案しています。適用する前に差分を確認してください。"},
    {u"Voltar a este ponto", u"Return to this checkpoint", u"Volver a este punto", u"このチェックポイントに戻る"},
    {u"Juntar na minha branch", u"Merge into my branch", u"Integrar en mi rama", u"自分のブランチに統合"},
    {u"Confirmar retorno ao checkpoint?", u"Return to this checkpoint?", u"¿Volver a este punto de control?",
     u"このチェックポイントに戻りますか?"},
    {u"Confirmar integração na sua branch?", u"Merge into your branch?", u"¿Integrar en tu rama?",
     u"自分のブランチに統合しますか?"},
    {u"Confirme para aplicar o checkpoint selecionado.", u"Confirm to apply the selected checkpoint.",
     u"Confirma para aplicar el punto de control seleccionado.", u"選択したチェックポイントを適用するには確認してください。"},
    {u"Confirme para integrar o trabalho selecionado na sua branch.",
     u"Confirm to merge the selected work into your branch.", u"Confirma para integrar el trabajo seleccionado en tu rama.",
     u"選択した作業を自分のブランチに統合するには確認してください。"},
    {u"A operação não foi concluída. Recarregue o projeto e tente novamente.",
     u"The operation did not finish. Refresh the project and try again.",
     u"La operación no se completó. Actualiza el proyecto e inténtalo de nuevo.",
     u"操作は完了しませんでした。プロジェクトを再読込してもう一度お試しください。"},
    {u"Projeto sem Git: checkpoints Git indisponíveis.", u"Project without Git: Git checkpoints unavailable.",
     u"Proyecto sin Git: puntos de control Git no disponibles.", u"Git のないプロジェクト: Git チェックポイントは使えません。"},
    {u"AGENTS.md centraliza a memória do Lumora. CLAUDE.md e GEMINI.md podem apontar para ele.",
     u"AGENTS.md holds Lumora's memory. CLAUDE.md and GEMINI.md can point to it.",
     u"AGENTS.md concentra la memoria de Lumora. CLAUDE.md y GEMINI.md pueden apuntar a él.",
     u"AGENTS.md に Lumora のメモリをまとめます。CLAUDE.md と GEMINI.md はそこを参照できます。"},
    {u"Memória do projeto: instruções do projeto, não do sistema.",
     u"Project memory: project instructions, not system instructions.",
     u"Memoria del proyecto: instrucciones del proyecto, no del sistema.",
     u"プロジェクトメモリ: システムではなくプロジェクトの指示です。"},
    {u"Propor", u"Propose", u"Proponer", u"提案する"},
    {u"Trabalho integrado na sua branch.", u"The work was merged into your branch.",
     u"El trabajo se integró en tu rama.", u"作業を自分のブランチに統合しました。"},
    {u"Operação em andamento", u"Operation in progress", u"Operación en curso", u"処理中"},
};

const Registro registro(tabela);

// The labels the memory writes into the project's files. Their forms are fixed (a journal
// read later keeps its words), so they stand apart from the interface's rows, where the same
// Portuguese word may read otherwise. A Spanish interface has no form of its own here: the
// journal record and the summary's headings stay in Portuguese (no Spanish column), the stage
// entry and its warning are written in English (the Spanish column repeats the English).
constexpr Entrada rotulos[] = {
    // The journal record and the portable summary's headings.
    {u"Objetivo", u"Objective", u"", u"目的"},
    {u"Feito", u"Completed work", u"", u"完了した作業"},
    {u"Trabalho realizado", u"Completed work", u"", u"完了した作業"},
    {u"Arquivos", u"Files", u"", u"ファイル"},
    {u"Testes e resultado", u"Tests and results", u"", u"テストと結果"},
    {u"Decisões", u"Decisions", u"", u"決定事項"},
    {u"Pendências", u"Pending work", u"", u"未完了の作業"},
    {u"Arquivos-chave", u"Key files", u"", u"主要ファイル"},
    {u"Não registrado.", u"Not recorded.", u"", u"未記録。"},
    // The stage entry and the warning of a git point that could not be made.
    {u"Estado registrado", u"Recorded state", u"Recorded state", u"記録された状態"},
    {u"Etapa concluída", u"Stage completed", u"Stage completed", u"段階完了"},
    {u"ações confirmadas", u"confirmed actions", u"confirmed actions", u"確認済みの操作"},
    {u"Estado atual", u"Current state", u"Current state", u"現在の状態"},
    {u"Verificações", u"Checks", u"Checks", u"検証"},
    {u"Próximos passos", u"Next steps", u"Next steps", u"次の手順"},
    {u"O checkpoint Git não foi criado. Os arquivos e o diário foram preservados.",
     u"The Git checkpoint was not created. Files and journal were preserved.",
     u"The Git checkpoint was not created. Files and journal were preserved.",
     u"Gitチェックポイントを作成できませんでした。ファイルと日誌は保持されています。"},
};

} // namespace

std::span<const Entrada> rotulosDosArquivosDaMemoria() {
    return rotulos;
}

} // namespace idioma_tabelas
