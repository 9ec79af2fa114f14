#pragma once

// Local use planning: which catalogue model, at which context and with which acceleration
// suits what the person wants to do on this computer, and how each context size of a model
// fits. Pure functions of the catalogue and a hardware profile; the local AI service applies
// an accepted suggestion.

#include "ia_local/cabimento.h"
#include "ia_local/catalogo.h"
#include "ia_local/perfil_do_computador.h"

#include <QList>
#include <QString>
#include <optional>

enum class IntencaoLocal { programar, papear, agente, documentos };

struct SugestaoLocal {
    ModeloParaBaixar modelo;
    qint64 contexto = 0;
    // "Metal", "CUDA", "Vulkan" or "CPU".
    QString aceleracao;
    Veredito veredito;
    IntencaoLocal intencao = IntencaoLocal::papear;

    QString porque() const;
    QString quantizacao() const;
};

struct OpcaoDeContexto {
    qint64 contexto = 0;
    Veredito veredito;
    std::optional<double> tokensPorSegundo;
};

namespace planejamento {

qint64 contextoAlvo(IntencaoLocal intencao);
QList<qint64> contextosDoModelo(const EspecificacaoDoModelo& ficha);
QList<OpcaoDeContexto> avaliarContextos(const EspecificacaoDoModelo& ficha, const PerfilDoComputador& perfil,
                                        std::optional<qint64> contextoAtual,
                                        std::optional<double> velocidade);
bool suportaAgenteLocal(const ModeloParaBaixar& m);
std::optional<SugestaoLocal> sugerirUsoLocal(const QList<ModeloParaBaixar>& modelos,
                                             const PerfilDoComputador& perfil, IntencaoLocal intencao,
                                             bool cudaInstalado);
QString rotuloDeCarga(Selo selo);
PerfilDoComputador liberarBuffersDoMotor(const PerfilDoComputador& perfil, qint64 gpu, qint64 ram);

} // namespace planejamento
