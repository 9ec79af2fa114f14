/*
 * Checks the planning that picks a local model for a machine: which context sizes to offer, which
 * model to suggest for coding, chatting or agents, what the acceleration is called, and how memory
 * held by the engine counts as free. The helpers build models, cards and computers by hand, so the
 * results depend on the numbers given here and not on the machine running the tests.
 */
#include "ia_local/planejamento.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 GiB = 1'073'741'824;

// Only the file name carries the quantization, so quantizacao() has to take Q4_K_M from there.
// With the default cache of 1024 bytes per token, a context of 16384 tokens adds 16 MiB.
ModeloParaBaixar entrada(const QString& id, qint64 tamanho, double parametros, QStringList tags = {},
                         std::optional<qint64> contextoMaximo = 131072, qint64 kv = 1024) {
    ModeloParaBaixar m;
    m.id = id;
    m.nome = id;
    m.repo = u"org/"_s + id;
    m.arquivos = {{id + u"-Q4_K_M.gguf"_s, tamanho, u"00"_s}};
    m.parametrosB = parametros;
    m.camadas = 32;
    m.kvBytesPorToken = kv;
    m.contextoMaximo = contextoMaximo;
    m.tags = std::move(tags);
    m.curado = true;
    return m;
}

GpuDetectada nvidia(qint64 vram) {
    GpuDetectada g;
    g.nome = u"NVIDIA GeForce RTX 4090"_s;
    g.fabricante = FabricanteGpu::nvidia;
    g.vram = vram;
    return g;
}

PerfilDoComputador pc(qint64 total, qint64 livre, QList<GpuDetectada> gpus = {}) {
    PerfilDoComputador p;
    p.sistema = u"linux"_s;
    p.ramTotal = total;
    p.ramLivre = livre;
    p.avx2 = true;
    p.gpus = std::move(gpus);
    return p;
}

// The model file size whose whole need (file, overhead and a 1-byte-per-token cache at 16384
// tokens) is `n` bytes, give or take the overhead's rounding.
qint64 tamanhoParaNecessidade(qint64 n) {
    // Inverts need = size × 1.05 + 419,430,400 + 16,384. For 7 GiB, 7,516,192,768 less both
    // constants is 7,096,745,984, and dividing by 1.05 gives a file of about 6,758,805,699 bytes.
    // It holds only for a model built with a kv of 1 and judged at 16384 tokens.
    return qint64(double(n - 419'430'400 - 16'384) / 1.05);
}

TEST(Planejamento, ContextosCandidatos) {
    EspecificacaoDoModelo e;
    EXPECT_EQ(planejamento::contextosDoModelo(e), (QList<qint64>{4096, 8192}));
    e.contextoMaximo = 4096;
    EXPECT_EQ(planejamento::contextosDoModelo(e), QList<qint64>{4096});
    // Candidates double from 4096 and the model's own maximum closes the list, so 40000 follows
    // 32768. A maximum that is itself a step, such as 131072, is not listed twice, which leaves
    // six.
    e.contextoMaximo = 40000;
    EXPECT_EQ(planejamento::contextosDoModelo(e), (QList<qint64>{4096, 8192, 16384, 32768, 40000}));
    e.contextoMaximo = 131072;
    EXPECT_EQ(planejamento::contextosDoModelo(e).size(), 6);
    // A maximum of 0 is treated as unknown, so the list is the same as with no maximum.
    e.contextoMaximo = 0;
    EXPECT_EQ(planejamento::contextosDoModelo(e), (QList<qint64>{4096, 8192}));
    e.contextoMaximo = 8192;
    const QList<OpcaoDeContexto> opcoes = planejamento::avaliarContextos(e, pc(64 * GiB, 48 * GiB), 8192, 21.5);
    ASSERT_EQ(opcoes.size(), 2);
    // The measured speed belongs to the 8192 context alone; the other option stays without a
    // figure instead of borrowing it.
    EXPECT_FALSE(opcoes[0].tokensPorSegundo);
    EXPECT_EQ(opcoes[1].tokensPorSegundo, 21.5);
}

TEST(Planejamento, ProgramarPrefereOModeloDeCodigo) {
    const PerfilDoComputador p = pc(64 * GiB, 48 * GiB, {nvidia(48 * GiB)});
    const ModeloParaBaixar coder = entrada(u"c7"_s, 4 * GiB, 7, {u"code"_s});
    const ModeloParaBaixar geral = entrada(u"g14"_s, 8 * GiB, 14);
    // 1000 + 300 + 60 + 7 = 1367 against 1000 + 60 + 14 = 1074.
    const auto s = planejamento::sugerirUsoLocal({geral, coder}, p, IntencaoLocal::programar, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->modelo.id, u"c7"_s);
    EXPECT_EQ(s->contexto, 16384);
    EXPECT_EQ(s->veredito.selo, Selo::liso);
    EXPECT_EQ(s->quantizacao(), u"Q4_K_M"_s);
    EXPECT_EQ(s->porque(), u"Prioriza código e contexto que cabe com folga."_s);
    // Without the code bonus the larger model wins for code; for chat the smaller one.
    ModeloParaBaixar semTag = coder;
    // Without the 300 the sum for c7 is 1000 + 60 + 7 = 1067, just under the 1074 of g14.
    semTag.tags.clear();
    EXPECT_EQ(planejamento::sugerirUsoLocal({semTag, geral}, p, IntencaoLocal::programar, false)->modelo.id,
              u"g14"_s);
    const auto papo = planejamento::sugerirUsoLocal({geral, semTag}, p, IntencaoLocal::papear, false);
    EXPECT_EQ(papo->modelo.id, u"c7"_s);
    EXPECT_EQ(papo->contexto, 8192);
    // A name with "coder" counts as code too; an entry that is not curated never counts.
    ModeloParaBaixar peloNome = semTag;
    peloNome.nome = u"Qwen Coder"_s;
    EXPECT_EQ(planejamento::sugerirUsoLocal({peloNome, geral}, p, IntencaoLocal::programar, false)->modelo.id,
              u"c7"_s);
    ModeloParaBaixar solto = coder;
    solto.curado = false;
    EXPECT_FALSE(planejamento::sugerirUsoLocal({solto}, p, IntencaoLocal::programar, false));
    // Equal scores: the lower id wins, whatever the order.
    const ModeloParaBaixar b = entrada(u"b"_s, 4 * GiB, 7), a = entrada(u"a"_s, 4 * GiB, 7);
    EXPECT_EQ(planejamento::sugerirUsoLocal({b, a}, p, IntencaoLocal::papear, false)->modelo.id, u"a"_s);
}

TEST(Planejamento, AgenteReservaMemoriaParaOsOutros) {
    // Processor only, 10 GiB free: a candidate needing 7 GiB is over 6.5 GiB, one needing 6 GiB is not.
    const PerfilDoComputador p = pc(32 * GiB, 10 * GiB);
    const ModeloParaBaixar sete = entrada(u"sete"_s, tamanhoParaNecessidade(7 * GiB), 3, {u"tools"_s}, 16384, 1);
    const ModeloParaBaixar seis = entrada(u"seis"_s, tamanhoParaNecessidade(6 * GiB), 3, {u"Agent"_s}, 16384, 1);
    // The larger model fits smoothly on its own, so the refusal that follows comes from the memory
    // kept back for the others: 6.5 of the 10 GiB may be used.
    ASSERT_EQ(cabimento::avaliarCabimento(sete.especificacao(), p, 16384).selo, Selo::liso);
    EXPECT_FALSE(planejamento::sugerirUsoLocal({sete}, p, IntencaoLocal::agente, false));
    const auto s = planejamento::sugerirUsoLocal({sete, seis}, p, IntencaoLocal::agente, false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->modelo.id, u"seis"_s);
    EXPECT_EQ(s->veredito.selo, Selo::liso);
    EXPECT_EQ(s->aceleracao, u"CPU"_s);
    // Without a tool tag, only the two named repositories may run an agent.
    ModeloParaBaixar semFerramentas = seis;
    semFerramentas.tags.clear();
    EXPECT_FALSE(planejamento::sugerirUsoLocal({semFerramentas}, p, IntencaoLocal::agente, false));
    semFerramentas.repo = u"Qwen/Qwen3-14B-GGUF"_s;
    EXPECT_TRUE(planejamento::sugerirUsoLocal({semFerramentas}, p, IntencaoLocal::agente, false));
    // With no free memory reported no context qualifies.
    EXPECT_FALSE(planejamento::sugerirUsoLocal({seis}, pc(32 * GiB, 0), IntencaoLocal::agente, false));
}

TEST(Planejamento, AceleracaoPelaPlacaEPeloBuildCuda) {
    // At 8192 tokens the cache takes 65536 × 8192 = 512 MiB on top of a 10 GiB file, more than an
    // 8 GiB card holds.
    const ModeloParaBaixar m = entrada(u"m"_s, 10 * GiB, 14, {}, 131072, 65536);
    // A 8 GiB card takes part of the layers.
    const PerfilDoComputador comPlaca = pc(64 * GiB, 48 * GiB, {nvidia(8 * GiB)});
    const auto cuda = planejamento::sugerirUsoLocal({m}, comPlaca, IntencaoLocal::papear, true);
    ASSERT_TRUE(cuda);
    // The CUDA label needs layers on the card, an NVIDIA card and a build with CUDA. This makes
    // sure the first holds before the cases below take the conditions away one at a time.
    ASSERT_GT(cuda->veredito.camadasNaGpu, 0);
    EXPECT_EQ(cuda->aceleracao, u"CUDA"_s);
    EXPECT_EQ(planejamento::sugerirUsoLocal({m}, comPlaca, IntencaoLocal::papear, false)->aceleracao, u"Vulkan"_s);
    GpuDetectada amd = nvidia(8 * GiB);
    amd.fabricante = FabricanteGpu::amd;
    EXPECT_EQ(planejamento::sugerirUsoLocal({m}, pc(64 * GiB, 48 * GiB, {amd}), IntencaoLocal::papear, true)->aceleracao,
              u"Vulkan"_s);
    EXPECT_EQ(planejamento::sugerirUsoLocal({m}, pc(64 * GiB, 48 * GiB), IntencaoLocal::papear, true)->aceleracao,
              u"CPU"_s);
    PerfilDoComputador mac = pc(64 * GiB, 48 * GiB);
    mac.sistema = u"macos"_s;
    mac.appleSilicon = true;
    EXPECT_EQ(planejamento::sugerirUsoLocal({m}, mac, IntencaoLocal::papear, true)->aceleracao, u"Metal"_s);
}

TEST(Planejamento, BuffersDoMotorVoltamAContarComoLivres) {
    PerfilDoComputador mac = pc(8 * GiB, 2 * GiB);
    mac.appleSilicon = true;
    // Memory is shared on this machine, so both buffers return to RAM: 2 + 3 + 1 = 6 GiB. The next
    // case would reach 33 GiB and stops at the 8 GiB total.
    EXPECT_EQ(planejamento::liberarBuffersDoMotor(mac, 3 * GiB, 1 * GiB).ramLivre, 6 * GiB);
    EXPECT_EQ(planejamento::liberarBuffersDoMotor(mac, 30 * GiB, 1 * GiB).ramLivre, 8 * GiB);
    GpuDetectada g = nvidia(12 * GiB);
    g.vramLivre = 2 * GiB;
    GpuDetectada outra = nvidia(4 * GiB);
    outra.vramLivre = 1 * GiB;
    // With separate cards the two amounts part: 3 GiB go back to video memory, 2 + 3 = 5, and 1
    // GiB to RAM, 4 + 1 = 5. Only the larger card is credited, although it comes second in the
    // list.
    const PerfilDoComputador p = planejamento::liberarBuffersDoMotor(pc(32 * GiB, 4 * GiB, {outra, g}), 3 * GiB, GiB);
    EXPECT_EQ(p.ramLivre, 5 * GiB);
    EXPECT_EQ(p.gpus[1].vramLivre, 5 * GiB);
    EXPECT_EQ(p.gpus[0].vramLivre, 1 * GiB);
    EXPECT_EQ(planejamento::rotuloDeCarga(Selo::naoCabe), u"Roda pesado / pode travar"_s);
}

} // namespace
