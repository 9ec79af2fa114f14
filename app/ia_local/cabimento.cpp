#include "ia_local/cabimento.h"

#include "core/texto/idioma.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Quantizacao {
    const char16_t* tag;
    double bits;
};

// In this order: among tags of equal length the earlier one wins.
constexpr Quantizacao kQuantizacoes[] = {
    {u"Q2_K", 3.0},   {u"Q3_K_S", 3.5}, {u"Q3_K_M", 3.9}, {u"Q3_K_L", 4.3},  {u"IQ4_XS", 4.3},
    {u"Q4_0", 4.5},   {u"MXFP4", 4.3},  {u"Q4_K_S", 4.6}, {u"Q4_K_M", 4.85}, {u"Q5_K_S", 5.5},
    {u"Q5_K_M", 5.7}, {u"Q6_K", 6.6},   {u"Q8_0", 8.5},   {u"BF16", 16.0},   {u"F16", 16.0},
};

constexpr double kBitsSemTag = 4.85;
constexpr qint64 k512MiB = 536'870'912;
constexpr qint64 k3GiB = 3'221'225'472;
constexpr qint64 k1GiB = 1'073'741'824;

qint64 arredondar(double x) {
    return qint64(std::llround(x));
}

QString preencher(QString texto, std::initializer_list<std::pair<const char16_t*, QString>> valores) {
    for (const auto& [chave, valor] : valores)
        texto.replace(QString::fromUtf16(chave), valor);
    return texto;
}

QString _sugestao(const EspecificacaoDoModelo& ficha, const PerfilDoComputador& perfil, qint64 contexto,
                  Selo selo) {
    if (selo == Selo::liso) return {};
    if (contexto > 4096) {
        const Veredito menor = cabimento::avaliarCabimento(ficha, perfil, 4096, false);
        if (menor.selo < selo)
            return preencher(idioma::t(u"Com contexto de 4096 tokens ele fica \"{selo}\"."_s),
                             {{u"{selo}", menor.rotulo()}});
    }
    const double bits =
        EspecificacaoDoModelo::bitsDaQuantizacao(EspecificacaoDoModelo::quantizacaoDoNome(ficha.arquivo));
    if (bits > 3.9) {
        EspecificacaoDoModelo compacta;
        compacta.tamanho = arredondar(double(ficha.tamanho) * 3.9 / bits);
        compacta.parametrosB = ficha.parametrosEstimados();
        compacta.camadas = ficha.camadas;
        compacta.kvBytesPorToken = ficha.kvBytesPorToken;
        compacta.arquivo = u"Q3_K_M"_s;
        const Veredito v = cabimento::avaliarCabimento(compacta, perfil, contexto, false);
        if (v.selo < selo)
            return preencher(
                idioma::t(u"Uma versão Q3_K_M (mais compacta, um pouco menos precisa) ficaria \"{selo}\"."_s),
                {{u"{selo}", v.rotulo()}});
    }
    return idioma::t(u"Prefira um modelo menor da mesma família."_s);
}

} // namespace

double EspecificacaoDoModelo::bitsDaQuantizacao(const std::optional<QString>& tag) {
    if (!tag) return kBitsSemTag;
    for (const auto& q : kQuantizacoes)
        if (*tag == QString::fromUtf16(q.tag)) return q.bits;
    return kBitsSemTag;
}

std::optional<QString> EspecificacaoDoModelo::quantizacaoDoNome(const QString& nome) {
    const QString maiusculo = nome.toUpper();
    std::optional<QString> melhor;
    for (const auto& q : kQuantizacoes) {
        const QString tag = QString::fromUtf16(q.tag);
        if (maiusculo.contains(tag) && (!melhor || tag.size() > melhor->size())) melhor = tag;
    }
    return melhor;
}

double EspecificacaoDoModelo::parametrosEstimados() const {
    if (parametrosB && *parametrosB > 0) return *parametrosB;
    return double(tamanho) * 8.0 / bitsDaQuantizacao(quantizacaoDoNome(arquivo)) / 1e9;
}

qint64 EspecificacaoDoModelo::camadasEstimadas() const {
    if (camadas && *camadas > 0) return *camadas;
    const double p = parametrosEstimados();
    if (std::isnan(p)) return 80;
    if (p <= 1) return 24;
    if (p <= 2.5) return 28;
    if (p <= 10) return 36;
    if (p <= 16) return 48;
    if (p <= 40) return 64;
    return 80;
}

qint64 EspecificacaoDoModelo::kvPorTokenEstimado() const {
    if (kvBytesPorToken && *kvBytesPorToken > 0) return *kvBytesPorToken;
    const double p = parametrosEstimados();
    const qint64 w = !std::isnan(p) && p < 2.5 ? 512 : 1024;
    return camadasEstimadas() * 4 * w;
}

QString Veredito::rotulo() const {
    switch (selo) {
    case Selo::liso:
        return idioma::t(u"Roda liso"_s);
    case Selo::lento:
        return idioma::t(u"Roda lento"_s);
    case Selo::naoCabe:
        break;
    }
    return idioma::t(u"Não cabe"_s);
}

namespace cabimento {

qint64 orcamentoMetal(qint64 total) {
    const double fator = total <= 38'654'705'664 ? 0.66 : 0.75;
    return arredondar(double(total) * fator) - k1GiB;
}

qint64 reservaDoSistema(qint64 total) {
    return std::max(arredondar(double(total) * 0.2), k3GiB);
}

QString gb(qint64 bytes) {
    const double v = double(bytes) / double(k1GiB);
    return QString::number(v, 'f', v < 10 ? 1 : 0);
}

QString nomeCurtoDaPlaca(const QString& nome) {
    const QString limpo = nome.trimmed();
    for (const char16_t* p : {u"NVIDIA GeForce ", u"NVIDIA ", u"AMD ", u"Intel(R) ", u"Intel "}) {
        const QString prefixo = QString::fromUtf16(p);
        if (limpo.startsWith(prefixo) && limpo.size() > prefixo.size() + 2) return limpo.mid(prefixo.size());
    }
    return limpo;
}

Veredito avaliarCabimento(const EspecificacaoDoModelo& ficha, const PerfilDoComputador& perfil,
                          qint64 contexto, bool sugerir) {
    const qint64 K = ficha.kvPorTokenEstimado() * contexto;
    const qint64 S = ficha.tamanho;
    const qint64 X = arredondar(0.05 * double(S) + 419'430'400.0);
    const qint64 L = ficha.camadasEstimadas();
    const qint64 N = K + S + X;
    Veredito v;
    if (perfil.appleSilicon) {
        const qint64 F = std::max<qint64>(0, perfil.ramLivre - k512MiB);
        const qint64 A = std::max<qint64>(0, std::min(orcamentoMetal(perfil.ramTotal), F));
        const qint64 B = std::max<qint64>(0, std::min(perfil.ramTotal - k3GiB, F));
        if (N <= A) {
            v.selo = Selo::liso;
            v.explicacao = preencher(
                idioma::t(
                    u"Cabe inteiro na memória do chip Apple ({n} GB de {m} GB disponíveis para a IA)."_s),
                {{u"{n}", gb(N)}, {u"{m}", gb(A)}});
            v.resumo = preencher(idioma::t(u"Cabe na memória do chip Apple ({n} GB)"_s), {{u"{n}", gb(N)}});
        } else if (N <= B) {
            v.selo = Selo::lento;
            v.explicacao = preencher(
                idioma::t(
                    u"Usa quase toda a memória do Mac ({n} GB). Roda, mas outros programas vão ficar lentos."_s),
                {{u"{n}", gb(N)}});
            v.resumo = preencher(idioma::t(u"Usa quase toda a memória do Mac ({n} GB)"_s), {{u"{n}", gb(N)}});
        } else {
            v.selo = Selo::naoCabe;
            v.explicacao =
                preencher(idioma::t(u"Precisa de {n} GB e este Mac tem {m} GB disponíveis agora."_s),
                          {{u"{n}", gb(N)}, {u"{m}", gb(B)}});
            v.resumo = preencher(idioma::t(u"Precisa de {n} GB; este PC dá {m} GB"_s),
                                 {{u"{n}", gb(N)}, {u"{m}", gb(B)}});
        }
        v.camadasNaGpu = v.selo == Selo::naoCabe ? 0 : kTodasAsCamadas;
        v.memoriaParaIa = A;
    } else {
        const GpuDetectada* G = perfil.sistema == u"macos"_s ? nullptr : perfil.melhorGpu();
        qint64 A = 0;
        if (G) {
            const qint64 V = G->vramLivre ? *G->vramLivre : G->vram;
            const qint64 R = G->vramLivre ? 209'715'200 : 629'145'600;
            A = std::max<qint64>(0, V - R);
        }
        const qint64 B = std::max<qint64>(
            0, std::min(perfil.ramTotal - reservaDoSistema(perfil.ramTotal), perfil.ramLivre - k512MiB));
        if (G && A >= N) {
            v.selo = Selo::liso;
            v.camadasNaGpu = kTodasAsCamadas;
            v.explicacao =
                preencher(idioma::t(u"Cabe inteiro na placa de vídeo {placa} ({n} GB de {m} GB)."_s),
                          {{u"{placa}", G->nome}, {u"{n}", gb(N)}, {u"{m}", gb(A)}});
            v.resumo =
                preencher(idioma::t(u"Cabe inteiro na {placa}"_s), {{u"{placa}", nomeCurtoDaPlaca(G->nome)}});
        } else if (A + B < N) {
            v.selo = Selo::naoCabe;
            v.camadasNaGpu = 0;
        } else if (!G || K + X >= A) {
            v.camadasNaGpu = 0;
            const double p = ficha.parametrosEstimados();
            if (!std::isnan(p) && p <= 4.5 && perfil.avx2) {
                v.selo = Selo::liso;
                v.explicacao =
                    preencher(idioma::t(u"Modelo pequeno: roda bem só no processador ({n} GB de memória)."_s),
                              {{u"{n}", gb(N)}});
                v.resumo =
                    preencher(idioma::t(u"Pequeno: roda bem no processador ({n} GB)"_s), {{u"{n}", gb(N)}});
            } else {
                v.selo = Selo::lento;
                v.explicacao = preencher(
                    idioma::t(
                        u"Roda só no processador ({n} GB de memória). Funciona, mas responde devagar."_s),
                    {{u"{n}", gb(N)}});
                v.resumo = preencher(idioma::t(u"Só no processador ({n} GB): responde devagar"_s),
                                     {{u"{n}", gb(N)}});
            }
        } else {
            const double f = S > 0 ? std::clamp(double(A - K - X) / double(S), 0.0, 1.0) : 1.0;
            const qint64 g = qint64(std::floor(double(L) * f));
            v.selo = Selo::lento;
            v.camadasNaGpu = int(std::min<qint64>(g, kTodasAsCamadas));
            const QString gs = QString::number(g), cs = QString::number(L);
            v.explicacao = preencher(
                idioma::t(
                    u"Não cabe todo na placa: {g} de {c} camadas vão para a placa de vídeo e o resto roda na CPU. Funciona, mas responde mais devagar."_s),
                {{u"{g}", gs}, {u"{c}", cs}});
            v.resumo = preencher(idioma::t(u"{g} de {c} camadas na placa, o resto na CPU"_s),
                                 {{u"{g}", gs}, {u"{c}", cs}});
        }
        if (v.camadasNaGpu == 0 && B < N) {
            v.selo = Selo::naoCabe;
            v.explicacao =
                preencher(idioma::t(u"Precisa de {n} GB e este computador consegue dar {m} GB sem travar."_s),
                          {{u"{n}", gb(N)}, {u"{m}", gb(B)}});
            v.resumo = preencher(idioma::t(u"Precisa de {n} GB; este PC dá {m} GB"_s),
                                 {{u"{n}", gb(N)}, {u"{m}", gb(B)}});
        }
        if (v.selo != Selo::naoCabe && v.camadasNaGpu < kTodasAsCamadas && perfil.ramLivre > 0 &&
            perfil.ramLivre < N - std::min(N, A))
            v.explicacao +=
                u' ' +
                preencher(idioma::t(u"Agora há {n} GB livres: feche programas pesados antes de ligar."_s),
                          {{u"{n}", gb(perfil.ramLivre)}});
        v.memoriaParaIa = A;
    }
    if (sugerir) v.sugestao = _sugestao(ficha, perfil, contexto, v.selo);
    v.camadas = L;
    v.memoriaNecessaria = N;
    v.kvBytes = K;
    return v;
}

} // namespace cabimento
