/*
 * Pins, with exact byte counts, how the fit check turns a model file, a computer profile and a
 * context length into a verdict: memory needed, memory on offer, layers on the card, and the
 * Portuguese texts shown to the user. Small builders make the specification and the profile, each
 * test passes them to avaliarCabimento and reads the returned Veredito. No state is shared, so the
 * tests can run in any order. A change to a reserve, factor or rounding rule shows up here as a
 * changed number.
 */
#include "ia_local/cabimento.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 GiB = 1'073'741'824;

// Gives just a size and a Q4_K_M file name, so parameters, layers and cache size have to be
// estimated. At 4.85 bits per weight, 5,000,000,000 bytes give 5e9 × 8 / 4.85, about 8.247 billion
// parameters.
EspecificacaoDoModelo q4(qint64 tamanho) {
    EspecificacaoDoModelo e;
    e.tamanho = tamanho;
    e.arquivo = u"modelo-Q4_K_M.gguf"_s;
    return e;
}

PerfilDoComputador pc(qint64 total, qint64 livre, std::optional<GpuDetectada> placa = std::nullopt,
                      bool avx2 = true) {
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.ramTotal = total;
    p.ramLivre = livre;
    p.avx2 = avx2;
    if (placa) p.gpus.append(*placa);
    return p;
}

GpuDetectada placa(qint64 vram, std::optional<qint64> livre = std::nullopt) {
    GpuDetectada g;
    g.nome = u"NVIDIA GeForce RTX 4070"_s;
    g.fabricante = FabricanteGpu::nvidia;
    g.vram = vram;
    g.vramLivre = livre;
    return g;
}

PerfilDoComputador mac(qint64 total, qint64 livre) {
    PerfilDoComputador p;
    p.sistema = u"macos"_s;
    p.appleSilicon = true;
    p.ramTotal = total;
    p.ramLivre = livre;
    return p;
}

} // namespace

TEST(Cabimento, EstimativasDeUmArquivoSemFatos) {
    const auto e = q4(5'000'000'000);
    EXPECT_NEAR(e.parametrosEstimados(), 8.247, 0.001);
    EXPECT_EQ(e.camadasEstimadas(), 36);
    EXPECT_EQ(e.kvPorTokenEstimado(), 147'456);
    const Veredito v = cabimento::avaliarCabimento(e, pc(64 * GiB, 48 * GiB), 8192);
    // The sum is the file, 5% of it, the context cache and 400 MiB: 5,000,000,000 + 250,000,000 +
    // 147,456 × 8192 + 419,430,400 = 6,877,389,952.
    EXPECT_EQ(v.memoriaNecessaria, 6'877'389'952);
    EXPECT_EQ(cabimento::gb(v.memoriaNecessaria), u"6.4"_s);
    EXPECT_EQ(v.kvBytes, 147'456LL * 8192);
    EXPECT_EQ(v.camadas, 36);
}

TEST(Cabimento, PlacaDeVideoInteiraOuEmParte) {
    const auto e = q4(5'000'000'000);
    const Veredito oito = cabimento::avaliarCabimento(e, pc(32 * GiB, 24 * GiB, placa(8 * GiB)), 8192);
    // With no free figure for the card, 600 MiB are held back from its total: 8,589,934,592 −
    // 629,145,600. The 6 GiB card below loses the same amount.
    EXPECT_EQ(oito.memoriaParaIa, 7'960'788'992);
    EXPECT_EQ(oito.selo, Selo::liso);
    // 999 stands for all layers on the card, not a real count; this model is estimated at 36.
    EXPECT_EQ(oito.camadasNaGpu, 999);
    EXPECT_EQ(oito.resumo, u"Cabe inteiro na RTX 4070"_s);
    EXPECT_TRUE(oito.sugestao.isEmpty());

    const Veredito seis = cabimento::avaliarCabimento(e, pc(32 * GiB, 24 * GiB, placa(6 * GiB)), 8192);
    EXPECT_EQ(seis.memoriaParaIa, 5'813'305'344);
    EXPECT_EQ(seis.selo, Selo::lento);
    EXPECT_EQ(seis.camadasNaGpu, 28);
    EXPECT_EQ(seis.resumo, u"28 de 36 camadas na placa, o resto na CPU"_s);

    // With the free memory known only 200 MiB are held back.
    const Veredito livre =
        cabimento::avaliarCabimento(e, pc(32 * GiB, 24 * GiB, placa(24 * GiB, 7 * GiB)), 8192);
    EXPECT_EQ(livre.memoriaParaIa, 7 * GiB - 209'715'200);
}

TEST(Cabimento, NaoCabeSemPlacaMostraOQueOPcDa) {
    const auto e = q4(20'000'000'000);
    const Veredito v = cabimento::avaliarCabimento(e, pc(16 * GiB, 8 * GiB), 8192);
    EXPECT_EQ(v.camadas, 64);
    // The same sum with 64 layers: the cache takes 64 × 4096 × 8192 bytes, exactly 2 GiB, on top
    // of the file, its 5% and 400 MiB.
    EXPECT_EQ(v.memoriaNecessaria, 23'566'914'048);
    EXPECT_EQ(v.selo, Selo::naoCabe);
    EXPECT_EQ(v.camadasNaGpu, 0);
    // Without a card the text quotes what the RAM can give: 8 GiB free less 0.5 GiB is 7.5.
    EXPECT_EQ(v.explicacao, u"Precisa de 22 GB e este computador consegue dar 7.5 GB sem travar."_s);
    EXPECT_EQ(v.rotulo(), u"Não cabe"_s);
}

TEST(Cabimento, ModeloPequenoNoProcessadorDependeDoAvx2) {
    const auto e = q4(2'000'000'000);
    EXPECT_NEAR(e.parametrosEstimados(), 3.3, 0.01);
    const Veredito com = cabimento::avaliarCabimento(e, pc(16 * GiB, 12 * GiB), 8192);
    EXPECT_EQ(com.selo, Selo::liso);
    EXPECT_TRUE(com.explicacao.startsWith(u"Modelo pequeno: roda bem só no processador"_s));
    // Same model and memory as above; only the missing AVX2 lowers the seal from liso to lento.
    const Veredito sem = cabimento::avaliarCabimento(e, pc(16 * GiB, 12 * GiB, std::nullopt, false), 8192);
    EXPECT_EQ(sem.selo, Selo::lento);
    EXPECT_EQ(sem.camadasNaGpu, 0);
}

TEST(Cabimento, MacComAppleSilicon) {
    const auto e = q4(5'000'000'000);
    const Veredito v = cabimento::avaliarCabimento(e, mac(16 * GiB, 10 * GiB), 8192);
    EXPECT_EQ(cabimento::orcamentoMetal(16 * GiB), 10'264'971'837);
    // The smaller limit wins: 10 GiB free less 0.5 GiB is 9.5 GiB, just under the Metal budget of
    // about 9.56 GiB.
    EXPECT_EQ(v.memoriaParaIa, 10'200'547'328);
    EXPECT_EQ(v.selo, Selo::liso);
    EXPECT_EQ(v.camadasNaGpu, 999);
    EXPECT_EQ(v.explicacao,
              u"Cabe inteiro na memória do chip Apple (6.4 GB de 9.5 GB disponíveis para a IA)."_s);
}

TEST(Cabimento, DicasParaUmVereditoRuim) {
    EspecificacaoDoModelo q8;
    q8.tamanho = 8'000'000'000;
    q8.arquivo = u"m-Q8_0.gguf"_s;
    const Veredito grande = cabimento::avaliarCabimento(q8, mac(16 * GiB, 12 * GiB), 32'768);
    EXPECT_EQ(grande.selo, Selo::naoCabe);
    // The context cache grows linearly with the context, so going from 32,768 to 4096 tokens cuts
    // it to an eighth, enough for this file to fit.
    EXPECT_EQ(grande.sugestao, u"Com contexto de 4096 tokens ele fica \"Roda liso\"."_s);
    const Veredito pequeno = cabimento::avaliarCabimento(q8, mac(8 * GiB, 6 * GiB), 4096);
    EXPECT_EQ(pequeno.selo, Selo::naoCabe);
    // Here the 8,000,000,000-byte file alone exceeds the 6 GiB free, so no shorter context could
    // help and the hint turns to a smaller quantization.
    EXPECT_EQ(pequeno.sugestao,
              u"Uma versão Q3_K_M (mais compacta, um pouco menos precisa) ficaria \"Roda lento\"."_s);
    // The last argument turns the hint off; the verdict is otherwise asked for with the same
    // input.
    const Veredito semDica = cabimento::avaliarCabimento(q8, mac(8 * GiB, 6 * GiB), 4096, false);
    EXPECT_TRUE(semDica.sugestao.isEmpty());
}

TEST(Cabimento, QuantizacaoPeloNome) {
    const struct {
        const char16_t* nome;
        std::optional<QString> tag;
    } casos[] = {
        {u"modelo-BF16.gguf", u"BF16"_s},     {u"modelo-q4_k_m.gguf", u"Q4_K_M"_s},
        {u"modelo-Q3_K_L.gguf", u"Q3_K_L"_s}, {u"modelo-IQ4_XS.gguf", u"IQ4_XS"_s},
        {u"modelo.gguf", std::nullopt},
    };
    // The tag comes back in upper case whatever the file name uses, and the longer tag must win:
    // BF16 also contains F16, and IQ4_XS contains Q4.
    for (const auto& c : casos)
        EXPECT_EQ(EspecificacaoDoModelo::quantizacaoDoNome(QString::fromUtf16(c.nome)), c.tag)
            << QString::fromUtf16(c.nome);
    EXPECT_EQ(EspecificacaoDoModelo::bitsDaQuantizacao(std::nullopt), 4.85);
}

TEST(Cabimento, AjudantesDeMemoriaENomes) {
    EXPECT_EQ(cabimento::orcamentoMetal(64 * GiB), 50'465'865'728);
    // The Metal share depends on the RAM: 0.66 still applies at 36 GiB, while the 64 GiB case
    // above works out to 0.75. Both then lose 1 GiB.
    EXPECT_EQ(cabimento::orcamentoMetal(36 * GiB), qint64(std::llround(36.0 * GiB * 0.66)) - GiB);
    // A floor of 3 GiB applies here, since 20% of 8 GiB would be only 1.6 GiB.
    EXPECT_EQ(cabimento::reservaDoSistema(8 * GiB), 3 * GiB);
    EXPECT_EQ(cabimento::reservaDoSistema(64 * GiB), qint64(std::llround(64.0 * GiB * 0.2)));
    // The choice of decimals looks at the value before rounding: 9.96 is below 10, keeps one
    // decimal and becomes 10.0, while 22 is printed without any.
    EXPECT_EQ(cabimento::gb(qint64(9.96 * GiB)), u"10.0"_s);
    EXPECT_EQ(cabimento::gb(22 * GiB), u"22"_s);
    const struct {
        const char16_t* nome;
        const char16_t* curto;
    } nomes[] = {
        {u"NVIDIA GeForce RTX 4090", u"RTX 4090"},   {u"AMD Radeon RX 7900 XTX", u"Radeon RX 7900 XTX"},
        {u"Intel(R) Arc(TM) A770", u"Arc(TM) A770"}, {u"NVIDIA GT", u"NVIDIA GT"},
        {u"  Apple M2 GPU ", u"Apple M2 GPU"},
    };
    // Maker prefixes are cut and outer spaces trimmed, but "NVIDIA GT" comes back whole although
    // it starts with a maker's name.
    for (const auto& n : nomes)
        EXPECT_EQ(cabimento::nomeCurtoDaPlaca(QString::fromUtf16(n.nome)), QString::fromUtf16(n.curto));
}

TEST(Cabimento, PlacaIntegradaOuDeMacNaoConta) {
    auto integrada = placa(8 * GiB);
    integrada.integrada = true;
    const auto e = q4(5'000'000'000);
    const Veredito v = cabimento::avaliarCabimento(e, pc(32 * GiB, 24 * GiB, integrada), 8192);
    EXPECT_EQ(v.memoriaParaIa, 0);
    EXPECT_EQ(v.camadasNaGpu, 0);
    auto p = pc(32 * GiB, 24 * GiB, placa(24 * GiB));
    // The system name alone rules the card out: appleSilicon stays false, so neither the 24 GiB
    // card nor a Metal budget counts.
    p.sistema = u"macos"_s;
    EXPECT_EQ(cabimento::avaliarCabimento(e, p, 8192).memoriaParaIa, 0);
}
