#pragma once

// What the long tasks page's limits, policy and profiles show, as values: the offered values of
// each drop-down, how a value reads, when a limit counts as intense use, the bounds a custom
// limit is held to and the profile's summary line. The page's sections themselves are routines
// of TarefasLongasPage (tarefas_longas_ajustes.cpp).

#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/perfil_tarefa_longa.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QList>
#include <QString>
#include <optional>

namespace tarefas_longas_ajustes {

// The values offered with `atual` added when it is not among them, ascending, no duplicates.
QList<qint64> comValorAtual(QList<qint64> oferecidos, qint64 atual);
// The offered values of a resource field for the value shown (missions at once and local
// processes always offer exactly 1 to 8).
QList<qint64> valoresDoCampo(CampoRecursoTarefaLonga campo, qint64 atual);
QList<qint64> duracoesOferecidas(qint64 atual);
QList<qint64> orcamentosOferecidos(qint64 atual);

// 120 reads "2h 00min".
QString textoDaDuracao(qint64 minutos);
// "512 MB" below 1024, else GB with one decimal only when not whole ("1 GB", "1,5 GB").
QString textoDoTamanho(qint64 mb);
// "55%", and 100 or more as "Sem teto adicional".
QString textoDaCpu(qint64 percentual);
// 0 as "Sem teto adicional", else the amount of money.
QString textoDoOrcamento(qint64 centavos);
// How a value of a resource field reads.
QString textoDoValor(CampoRecursoTarefaLonga campo, qint64 valor);
// The field's label.
QString rotuloDoCampo(CampoRecursoTarefaLonga campo);

// The bounds the store holds a custom limit to.
struct FaixaDoCampo {
    qint64 minimo;
    qint64 maximo;
};
FaixaDoCampo faixaDoCampo(CampoRecursoTarefaLonga campo);
// The refusal of a value outside its field's bounds, or none when it is within them.
std::optional<QString> foraDaFaixa(CampoRecursoTarefaLonga campo, qint64 valor);
// The limit's value in a set of limits.
qint64 valorDe(const LimitesTarefaLonga& limites, CampoRecursoTarefaLonga campo);

// Whether the screen's limits make the field intense use, against the recommended limits.
bool usoIntenso(CampoRecursoTarefaLonga campo, const LimitesTarefaLonga& atuais,
                const LimitesTarefaLonga& recomendados);

// "Tarefas simultâneas: 2 · CPU: 100% · Núcleos lógicos: 8 · Memória por tarefa: 4,0 GB" (the
// cores only when the hardware was measured).
QString resumoDoPerfil(const LimitesTarefaLonga& limites, const HardwareTarefaLonga& hardware);
// The chip's label of a profile.
QString rotuloDoPerfil(PerfilTarefaLonga perfil, bool noHostSsh);

} // namespace tarefas_longas_ajustes
