/*
 * Ranks curated models for what the person wants to do and reports how each context size of a
 * model fits a given hardware profile. The intent sets a target context; the sizes a model
 * supports up to that target are checked one by one with `cabimento::avaliarCabimento`, and the
 * pairs that pass the memory tests get a score. The highest score becomes the suggestion, whose
 * verdict is then worked out again in full. Nothing is stored between calls, so the result depends
 * on the catalogue, the profile and the flags passed in.
 */
#include "ia_local/planejamento.h"

#include "core/texto/idioma.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString SugestaoLocal::porque() const {
    switch (intencao) {
    case IntencaoLocal::programar:
        return idioma::t(u"Prioriza código e contexto que cabe com folga."_s);
    case IntencaoLocal::papear:
        return idioma::t(u"Prioriza respostas leves para conversar no dia a dia."_s);
    case IntencaoLocal::agente:
        return idioma::t(u"Reserva memória para o agente e os outros programas."_s);
    case IntencaoLocal::documentos:
        return idioma::t(
            u"Prioriza contexto para texto; imagens ainda não são suportadas pelo motor local."_s);
    }
    return {};
}

// The label comes from the name of the first file alone; a model without files, or a name that
// yields no quantization, gets the fallback text.
QString SugestaoLocal::quantizacao() const {
    const QString nome = modelo.arquivos.isEmpty() ? QString() : modelo.arquivos.first().nome;
    if (const auto q = EspecificacaoDoModelo::quantizacaoDoNome(nome)) return *q;
    return idioma::t(u"Não informada"_s);
}

namespace planejamento {

// The result serves the suggestion twice: as the largest context tried and as the divisor of the
// context part of the score.
qint64 contextoAlvo(IntencaoLocal intencao) {
    switch (intencao) {
    case IntencaoLocal::papear:
        return 8192;
    case IntencaoLocal::programar:
    case IntencaoLocal::agente:
        return 16384;
    case IntencaoLocal::documentos:
        return 32768;
    }
    return 8192;
}

// Gives the standard sizes up to the model's maximum plus the maximum itself, ascending and
// without repeats. A maximum of 40960 gives 4096, 8192, 16384, 32768, 40960; one of 2048 gives
// just 2048. An absent maximum, or one below 1, counts as 8192, so the list is never empty.
QList<qint64> contextosDoModelo(const EspecificacaoDoModelo& ficha) {
    const qint64 maximo = ficha.contextoMaximo && *ficha.contextoMaximo >= 1 ? *ficha.contextoMaximo : 8192;
    QList<qint64> r;
    for (qint64 c : {4096, 8192, 16384, 32768, 65536, 131072})
        if (c <= maximo) r << c;
    if (!r.contains(maximo)) r << maximo;
    std::sort(r.begin(), r.end());
    return r;
}

// `velocidade` belongs to the context in use, so it is attached to that entry alone; the other
// sizes carry no speed.
QList<OpcaoDeContexto> avaliarContextos(const EspecificacaoDoModelo& ficha, const PerfilDoComputador& perfil,
                                        std::optional<qint64> contextoAtual,
                                        std::optional<double> velocidade) {
    QList<OpcaoDeContexto> r;
    for (qint64 c : contextosDoModelo(ficha))
        r << OpcaoDeContexto{c, cabimento::avaliarCabimento(ficha, perfil, c),
                             contextoAtual && *contextoAtual == c ? velocidade : std::nullopt};
    return r;
}

bool suportaAgenteLocal(const ModeloParaBaixar& m) {
    const QString repo = m.repo.toLower();
    if (repo == u"unsloth/qwen3.5-2b-gguf"_s || repo == u"qwen/qwen3-14b-gguf"_s) return true;
    for (const QString& t : m.tags) {
        const QString l = t.toLower();
        if (l == u"tools"_s || l == u"tool-use"_s || l == u"agent"_s) return true;
    }
    return false;
}

namespace {

// Tags must match as whole words, while the name only needs to contain "coder".
bool ehDeCodigo(const ModeloParaBaixar& m) {
    for (const QString& t : m.tags) {
        const QString l = t.toLower();
        if (l == u"code"_s || l == u"codigo"_s || l == u"coding"_s) return true;
    }
    return m.nome.toLower().contains(u"coder"_s);
}

} // namespace

std::optional<SugestaoLocal> sugerirUsoLocal(const QList<ModeloParaBaixar>& modelos,
                                             const PerfilDoComputador& p, IntencaoLocal intencao,
                                             bool cudaInstalado) {
    struct Candidato {
        double pontos;
        SugestaoLocal sugestao;
    };
    QList<Candidato> candidatos;
    const qint64 alvo = contextoAlvo(intencao);
    for (const ModeloParaBaixar& m : modelos) {
        if (!m.curado || m.arquivos.isEmpty() || m.tamanho() < 1) continue;
        if (intencao == IntencaoLocal::agente && !suportaAgenteLocal(m)) continue;
        const EspecificacaoDoModelo ficha = m.especificacao();
        QList<qint64> contextos;
        for (qint64 c : contextosDoModelo(ficha))
            if (c <= alvo) contextos << c;
        for (auto it = contextos.crbegin(); it != contextos.crend(); ++it) {
            const qint64 c = *it;
            // Without the improvement hint: it costs two more evaluations per candidate and
            // only the chosen one shows it (worked out below).
            const Veredito v = cabimento::avaliarCabimento(ficha, p, c, false);
            if (v.selo == Selo::naoCabe) continue;
            qint64 memoria = v.memoriaNecessaria;
            // With layers on a separate graphics card, the part counted in `memoriaParaIa` does
            // not weigh on main memory: a need of 10 GB with 8 GB there leaves 2 GB to compare
            // with the free RAM. Apple Silicon shares one memory, so the whole need stays.
            if (!p.appleSilicon && v.camadasNaGpu != 0) memoria -= v.memoriaParaIa;
            // A free RAM below 1 means it was not measured, and then this test is skipped.
            if (p.ramLivre >= 1 && p.ramLivre < memoria) continue;
            // The agent must run smoothly and take at most 65% of the free RAM: with 16 GB free
            // the limit is 10.4 GB.
            if (intencao == IntencaoLocal::agente &&
                (v.selo != Selo::liso || double(memoria) > 0.65 * double(p.ramLivre)))
                continue;
            const double parametros = ficha.parametrosEstimados();
            double q = 0;
            if (intencao == IntencaoLocal::papear || intencao == IntencaoLocal::agente)
                q = -parametros;
            else
                q = std::clamp(parametros, 0.0, 35.0);
            // For coding, a smooth 7-billion "coder" model at the full 16384 scores 1000 + 300 +
            // 60 + 7 = 1367, and at 8192 it scores 1337. For coding and documents the other parts
            // add up to at most 395, so a smooth fit beats a slow one. For chat and agent the
            // parameters count against the model, which favours small ones.
            const double pontos = (v.selo == Selo::liso ? 1000 : 0) +
                                  (intencao == IntencaoLocal::programar && ehDeCodigo(m) ? 300 : 0) +
                                  60.0 * double(c) / double(alvo) + q;
            QString aceleracao;
            if (p.appleSilicon) {
                aceleracao = u"Metal"_s;
            } else if (v.camadasNaGpu != 0) {
                // `melhorGpu` gives null when there is no discrete card; layers on an integrated
                // one therefore report Vulkan.
                const GpuDetectada* g = p.melhorGpu();
                aceleracao =
                    g && g->fabricante == FabricanteGpu::nvidia && cudaInstalado ? u"CUDA"_s : u"Vulkan"_s;
            } else {
                aceleracao = u"CPU"_s;
            }
            candidatos << Candidato{pontos, SugestaoLocal{m, c, aceleracao, v, intencao}};
        }
    }
    if (candidatos.isEmpty()) return std::nullopt;
    // Equal scores are settled by model id, so the choice between models does not depend on the
    // catalogue's order.
    std::stable_sort(candidatos.begin(), candidatos.end(), [](const Candidato& a, const Candidato& b) {
        if (a.pontos != b.pontos) return a.pontos > b.pontos;
        return a.sugestao.modelo.id < b.sugestao.modelo.id;
    });
    SugestaoLocal melhor = candidatos.first().sugestao;
    melhor.veredito = cabimento::avaliarCabimento(melhor.modelo.especificacao(), p, melhor.contexto);
    return melhor;
}

QString rotuloDeCarga(Selo selo) {
    switch (selo) {
    case Selo::liso:
        return idioma::t(u"Roda leve"_s);
    case Selo::lento:
        return idioma::t(u"Roda lento"_s);
    case Selo::naoCabe:
        return idioma::t(u"Roda pesado / pode travar"_s);
    }
    return {};
}

// Gives a copy of the profile as it would look once the engine returned `gpu` and `ram` bytes.
// With 4 GB free, 1 GB of `ram` and 6 GB of `gpu`, Apple Silicon ends with 11 GB free, since both
// come from the same memory, and other machines with 5 GB; the total caps either.
PerfilDoComputador liberarBuffersDoMotor(const PerfilDoComputador& perfil, qint64 gpu, qint64 ram) {
    PerfilDoComputador r = perfil;
    r.ramLivre =
        std::clamp(perfil.ramLivre + ram + (perfil.appleSilicon ? gpu : 0), qint64(0), perfil.ramTotal);
    if (const GpuDetectada* melhor = perfil.melhorGpu()) {
        // The position is taken from the original list, into which `melhor` points, and then used
        // on the copy. An unknown `vramLivre` stays unknown.
        const qsizetype i = melhor - perfil.gpus.constData();
        if (i >= 0 && i < r.gpus.size() && r.gpus[i].vramLivre)
            r.gpus[i].vramLivre = std::clamp(*r.gpus[i].vramLivre + gpu, qint64(0), r.gpus[i].vram);
    }
    return r;
}

} // namespace planejamento
