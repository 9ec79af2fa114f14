#include "core/memoria_projeto/textos_memoria_projeto.h"

#include "core/texto/idioma.h"

#include <QHash>

namespace textos_memoria_projeto {

namespace {

struct Linha {
    const char16_t* pt;
    const char16_t* en;
    const char16_t* es;
    const char16_t* ja;
};

constexpr Linha kTabela[] = {
    {u"Estado observado após comando", u"State observed after command", u"Estado observado después del comando",
     u"コマンド実行後に確認した状態"},
    {u"Parte {atual} de {total}", u"Part {atual} of {total}", u"Parte {atual} de {total}",
     u"{total} ページ中 {atual} ページ"},
    {u"Primeira parte", u"First part", u"Primera parte", u"最初のページ"},
    {u"Parte anterior", u"Previous part", u"Parte anterior", u"前のページ"},
    {u"Próxima parte", u"Next part", u"Siguiente parte", u"次のページ"},
    {u"Última parte", u"Last part", u"Última parte", u"最後のページ"},
    {u"Desfazer esta etapa", u"Undo this stage", u"Deshacer esta etapa", u"この段階を元に戻す"},
    {u"Não foi possível atualizar a memória do projeto.", u"Project memory could not be updated.",
     u"No se pudo actualizar la memoria del proyecto.", u"プロジェクトメモリを更新できませんでした。"},
    {u"conversa compactada", u"conversation compacted", u"conversación compactada", u"会話を圧縮しました"},
    {u"Memória do projeto", u"Project memory", u"Memoria del proyecto", u"プロジェクトメモリ"},
    {u"Memória", u"Memory", u"Memoria", u"メモリ"},
    {u"Diário", u"Journal", u"Diario", u"作業日誌"},
    {u"Checkpoints", u"Checkpoints", u"Puntos de control", u"チェックポイント"},
    {u"Resumos", u"Summaries", u"Resúmenes", u"要約"},
    {u"Recarregar", u"Refresh", u"Actualizar", u"再読込"},
    {u"Editar", u"Edit", u"Editar", u"編集"},
    {u"Cancelar", u"Cancel", u"Cancelar", u"キャンセル"},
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
    {u"Confirmar", u"Confirm", u"Confirmar", u"確認"},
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
    // Texts of the memory page beyond the table of the feature.
    {u"Memória do projeto: instruções do projeto, não do sistema.",
     u"Project memory: project instructions, not system instructions.",
     u"Memoria del proyecto: instrucciones del proyecto, no del sistema.",
     u"プロジェクトメモリ: システムではなくプロジェクトの指示です。"},
    {u"Propor", u"Propose", u"Proponer", u"提案する"},
    {u"Trabalho integrado na sua branch.", u"The work was merged into your branch.",
     u"El trabajo se integró en tu rama.", u"作業を自分のブランチに統合しました。"},
    {u"Operação em andamento", u"Operation in progress", u"Operación en curso", u"処理中"},
};

using Mapa = QHash<QStringView, QStringView>;

const Mapa& mapaDe(int lingua) {
    static const auto fazer = [](int l) {
        Mapa m;
        for (const Linha& x : kTabela) {
            const char16_t* t = l == 0 ? x.en : l == 1 ? x.es : x.ja;
            m.insert(QStringView(x.pt), QStringView(t));
        }
        return m;
    };
    static const Mapa en = fazer(0), es = fazer(1), ja = fazer(2);
    return lingua == 0 ? en : lingua == 1 ? es : ja;
}

} // namespace

QString textoMemoriaProjeto(const QString& portugues) {
    const QString& codigo = Idioma::codigo();
    const int lingua = codigo == u"en" ? 0 : codigo == u"es" ? 1 : codigo == u"ja" ? 2 : -1;
    if (lingua < 0) return portugues;
    const auto it = mapaDe(lingua).constFind(QStringView(portugues));
    return it == mapaDe(lingua).cend() ? portugues : it->toString();
}

} // namespace textos_memoria_projeto
