/*
 * Picks the wording of a few interface texts by the language code, which is asked for again at
 * each call and compared as a plain string, so no choice is kept between calls.
 */
#include "ui/tarefas/tarefas_longas_textos.h"

#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace tarefas_longas_textos {

namespace {
// English is the fallback, so a code such as "es" gets `en`. The caller builds all three strings
// before the choice is made.
QString porIdioma(const QString& pt, const QString& en, const QString& ja) {
    const QString& codigo = Idioma::codigo();
    if (codigo == u"pt") return pt;
    if (codigo == u"ja") return ja;
    return en;
}
} // namespace

QString rotuloAbaRecursos() {
    // Outside Portuguese the key handed to idioma::t is the longer Portuguese phrase, not the
    // short word.
    return Idioma::codigo() == u"pt" ? u"Recursos"_s : idioma::t(u"Recursos da tarefa"_s);
}

QString rotuloAbaRecursosDaMissao() {
    return rotuloAbaRecursos();
}

QString textoPrioridadeParcial() {
    return porIdioma(
        u"Perfil salvo. Algumas tarefas mantêm a prioridade reduzida pelo sistema. Nessas tarefas, os "
        u"demais limites foram aplicados. Novos trabalhos usarão o perfil escolhido."_s,
        u"Profile saved. Some tasks keep the reduced priority required by the system. Their other limits "
        u"were applied. New work will use the selected profile."_s,
        u"プロファイルを保存しました。一部の作業はシステムによって低い優先度のまま維持されています。"
        u"それらの作業には他の制限が適用済みです。新しい作業には選択したプロファイルが使用されます。"_s);
}

QString textoTarefasPausadas() {
    return porIdioma(u"Algumas tarefas continuam pausadas. Confira o acompanhamento antes de continuar."_s,
                     u"Some tasks remain paused. Check their status before continuing."_s,
                     u"一部の作業は一時停止したままです。続行する前に進行状況を確認してください。"_s);
}

} // namespace tarefas_longas_textos
