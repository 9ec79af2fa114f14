// The texts of the guided git flow panel and of its conflicts dialog.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Several short labels have a longer twin that must stay a row of its own: "Commit" beside "Criar
// commit", "Abrir PR" beside "Abrir pull request", "Mesclar PR" beside the question "Mesclar pull
// request?". Wording is also shared across rows. The Japanese for "Verificações" (確認) and
// "Pendências" (未対応項目) returns inside the sentence announcing the evidence comment, and "Atual"
// and "Recebido" return in "Usar atual" and "Usar recebido". Changing one term alone would leave a
// button or sentence naming something the heading no longer shows. Some rows, such as "Commit",
// are equal in several languages, so a translation equal to the Portuguese is not a sign of an
// unfilled column.
constexpr Entrada tabela[] = {
    // The panel.
    {u"Publicar com Git", u"Publish with Git", u"Publicar con Git", u"Git で公開"},
    {u"Ler o estado de novo", u"Read the state again", u"Volver a leer el estado", u"状態を読み直す"},
    {u"Sem PR nesta branch", u"No pull request on this branch", u"No hay PR en esta rama",
     u"このブランチにプルリクエストはありません"},
    {u"CI aprovado", u"CI passed", u"CI aprobado", u"CI 合格"},
    {u"CI pendente", u"CI pending", u"CI pendiente", u"CI 保留中"},
    {u"Ver diff", u"View diff", u"Ver diff", u"差分を見る"},
    {u"Conflitos", u"Conflicts", u"Conflictos", u"競合"},
    {u"Atualizar branch", u"Update branch", u"Actualizar rama", u"ブランチを更新"},
    {u"Comentar na PR", u"Comment on the PR", u"Comentar en la PR", u"PR にコメント"},
    {u"Comentar em uma linha", u"Comment on a line", u"Comentar en una línea", u"行にコメント"},
    {u"Publicar evidências", u"Post evidence", u"Publicar evidencias", u"根拠を投稿"},
    {u"Mesclar PR", u"Merge PR", u"Fusionar PR", u"PR をマージ"},
    {u"Criar branch", u"Create branch", u"Crear rama", u"ブランチを作成"},
    {u"Commit", u"Commit", u"Commit", u"コミット"},
    {u"Enviar branch", u"Push branch", u"Enviar rama", u"ブランチをプッシュ"},
    {u"Abrir PR", u"Open PR", u"Abrir PR", u"PR を作成"},
    {u"Nenhum conflito encontrado.", u"No conflicts found.", u"No se encontraron conflictos.",
     u"競合は見つかりませんでした。"},
    {u"Reexecutar check falho?", u"Re-run the failed check?", u"¿Volver a ejecutar el check fallido?",
     u"失敗したチェックを再実行しますか？"},
    {u"Somente as etapas que falharam nesta execução serão reiniciadas.",
     u"Only the steps that failed in this run will be restarted.",
     u"Solo se reiniciarán los pasos que fallaron en esta ejecución.",
     u"この実行で失敗したステップだけが再開されます。"},
    {u"Atualizar com a branch base", u"Update from the base branch", u"Actualizar con la rama base",
     u"ベースブランチで更新"},
    {u"O Lumora fará fetch e rebase sem force. Se houver conflito, ele vai parar para revisão.",
     u"Lumora will fetch and rebase without force. If there is a conflict, it will stop for review.",
     u"Lumora hará fetch y rebase sin force. Si hay un conflicto, se detendrá para revisión.",
     u"Lumora は force なしで fetch と rebase を行います。競合があれば確認のため停止します。"},
    {u"Comentário", u"Comment", u"Comentario", u"コメント"},
    {u"Linha", u"Line", u"Línea", u"行"},
    {u"Publicar evidências na PR", u"Post evidence on the PR", u"Publicar evidencias en la PR",
     u"PR に根拠を投稿"},
    {u"O resumo de arquivos, verificações e pendências será publicado como comentário na PR atual.",
     u"The summary of files, checks and pending items will be posted as a comment on the current PR.",
     u"El resumen de archivos, verificaciones y pendientes se publicará como comentario en la PR actual.",
     u"ファイル、確認、未対応項目の要約が現在の PR にコメントとして投稿されます。"},
    {u"A PR precisa estar mesclável e com CI aprovado.", u"The PR must be mergeable and have CI passed.",
     u"La PR debe poder fusionarse y tener el CI aprobado.",
     u"PR がマージ可能で、CI に合格している必要があります。"},
    {u"Mesclar pull request?", u"Merge the pull request?", u"¿Fusionar la pull request?",
     u"プルリクエストをマージしますか？"},
    {u"A PR será mesclada por squash. O Lumora não usará force nem excluirá a branch.",
     u"The PR will be squash-merged. Lumora will not force or delete the branch.",
     u"La PR se fusionará con squash. Lumora no usará force ni eliminará la rama.",
     u"PR は squash でマージされます。Lumora は force もブランチの削除も行いません。"},
    {u"Nova branch", u"New branch", u"Nueva rama", u"新しいブランチ"},
    {u"Criar commit", u"Create commit", u"Crear commit", u"コミットを作成"},
    {u"Mensagem do commit", u"Commit message", u"Mensaje del commit", u"コミットメッセージ"},
    {u"Abrir pull request", u"Open pull request", u"Abrir pull request", u"プルリクエストを作成"},
    {u"Descrição", u"Description", u"Descripción", u"説明"},
    // The evidence a review posts.
    {u"Verificações", u"Checks", u"Verificaciones", u"確認"},
    {u"Pendências", u"Pending items", u"Pendientes", u"未対応項目"},
    // The conflicts dialog.
    {u"Resolver conflitos", u"Resolve conflicts", u"Resolver conflictos", u"競合を解決"},
    {u"Escolha ou edite o resultado. Nada é decidido automaticamente.",
     u"Choose or edit the result. Nothing is decided automatically.",
     u"Elige o edita el resultado. Nada se decide automáticamente.",
     u"結果を選ぶか編集してください。自動では何も決まりません。"},
    {u"Arquivo em conflito", u"Conflicted file", u"Archivo en conflicto", u"競合しているファイル"},
    {u"Não consegui ler este conflito.", u"I could not read this conflict.", u"No pude leer este conflicto.",
     u"この競合を読み取れませんでした。"},
    {u"Atual", u"Current", u"Actual", u"現在"},
    {u"Recebido", u"Incoming", u"Entrante", u"受信側"},
    {u"Resultado final", u"Final result", u"Resultado final", u"最終結果"},
    {u"Usar atual", u"Use current", u"Usar actual", u"現在を使う"},
    {u"Usar recebido", u"Use incoming", u"Usar entrante", u"受信側を使う"},
    {u"Salvar resolução", u"Save resolution", u"Guardar resolución", u"解決を保存"},
};

// The whole array goes over in one step, so the panel, evidence and dialog groups above are only
// for reading: their comments and order leave no trace in the data. The confirmation texts bind
// the git actions they introduce. They promise a fetch and rebase without force that stops on
// conflict, a re-run limited to the failed steps, and a squash merge that neither forces nor
// deletes the branch. A change to one of those actions needs its sentence changed in all four
// languages, or people would confirm something other than what happens.
const idioma_tabelas::Registro registro(tabela);

} // namespace
