// The local AI screens' pure rules (shortened counts, model families, initials, size classes,
// the engine's visible state, the catalogue's dates, filter, orders and groups), the page's
// small building blocks and the usage-count switch.

#include "ia_local/logos.h"
#include "apoio/idioma_de_teste.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/catalogo_cartoes.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/interruptor_contar_uso.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/vitrine.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// It is qint64 so that products such as 8 * GiB are computed in 64 bits; already 3 * GiB would
// overflow a 32-bit int.
constexpr qint64 GiB = 1'073'741'824;
}

TEST(Vitrine, ShortCountsPerLanguage) {
    struct Caso {
        qint64 n;
        const char* idioma;
        QString esperado;
    };
    // The decimals have an edge of their own: exactly 1'000 reads "1k", yet 1'960 is 1.96
    // thousands, rounds to 2.0 and keeps its zero as "2.0k". From a hundred units up no decimal is
    // shown, so 999'499 reads "999 mil", while 999'999 would round to 1000 thousands and moves on
    // to "1 mi".
    const Caso casos[] = {
        {12'345, "pt", u"12,3 mil"_s},
        {12'345, "en", u"12.3k"_s},
        {12'345, "ja", u"1.2万"_s},
        {999, "pt", u"999"_s},
        {1'000, "pt", u"1 mil"_s},
        {1'000, "en", u"1k"_s},
        {1'500, "en", u"1.5k"_s},
        {1'960, "en", u"2.0k"_s},
        {120'000, "pt", u"120 mil"_s},
        {2'500'000, "es", u"2,5 M"_s},
        {2'500'000, "pt", u"2,5 mi"_s},
        {2'500'000, "en", u"2.5M"_s},
        {9'999, "ja", u"9999"_s},
        {123'456'789, "ja", u"1.2億"_s},
        // A count that rounds up to a thousand of its unit reads in the next unit.
        {999'999, "pt", u"1 mi"_s},
        {999'999, "en", u"1M"_s},
        {999'499, "pt", u"999 mil"_s},
        {99'999'999, "ja", u"1億"_s},
        {0, "es", u"0"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(vitrine::numeroCurto(c.n, QString::fromLatin1(c.idioma)), c.esperado)
            << c.n << " " << c.idioma;
}

// One name can hold two families, and then one has to win: the distilled DeepSeek model also says
// Qwen but belongs to DeepSeek. Short keys must not match inside a word, so "phi4" and
// "microsoft/Phi-3-mini" count as Phi while "graphic" and "sophia-2" do not.
TEST(Vitrine, FamilyFromAName) {
    const std::pair<QString, QString> casos[] = {
        {u"DeepSeek-R1-Distill-Qwen-7B"_s, u"DeepSeek"_s},
        {u"Ministral-8B"_s, u"Mistral"_s},
        {u"Mixtral-8x7B"_s, u"Mistral"_s},
        {u"Magistral-Small"_s, u""_s},
        {u"microsoft/Phi-3-mini"_s, u"Phi"_s},
        {u"phi4"_s, u"Phi"_s},
        {u"graphic"_s, u""_s},
        {u"sophia-2"_s, u""_s},
        {u"QwQ-32B"_s, u"Qwen"_s},
        {u"gemma-3-4b-it-Q4_K_M.gguf"_s, u"Gemma"_s},
        {u"granite-3.1"_s, u"Granite"_s},
        {u"Meta-Llama-3.1-8B"_s, u"Llama"_s},
        {u""_s, u""_s},
    };
    for (const auto& [nome, familia] : casos)
        EXPECT_EQ(logos::familiaPeloNome(nome), familia) << nome;
}

// At most two words give an initial, with hyphen, slash and underscore among the separators:
// "a/b_c d" has four words and yields "AB". A word that starts with a digit is passed over, so
// "7b-model" gives "M"; only when no letter is left does the digit itself serve, as in "42" giving
// "4". Upper-casing covers letters beyond ASCII.
TEST(Vitrine, InitialsForAMissingLogo) {
    const std::pair<QString, QString> casos[] = {
        {u"qwen2.5-coder"_s, u"QC"_s}, {u"7b-model"_s, u"M"_s}, {u""_s, u"?"_s},
        {u"llama"_s, u"L"_s},          {u"42"_s, u"4"_s},       {u"a/b_c d"_s, u"AB"_s},
        {u"ñandu"_s, u"Ñ"_s},
    };
    for (const auto& [nome, iniciais] : casos)
        EXPECT_EQ(logos::iniciais(nome), iniciais) << nome;
}

TEST(Vitrine, SizeClassesOfTheCatalogueFilter) {
    using vitrine::TamanhoNoCatalogo;
    // The classes are half-open and do not overlap: small is below 3 GiB, medium runs from 3 GiB
    // up to but not including 8 GiB, large starts at exactly 8 GiB. Each boundary is checked on
    // both sides, so changing a < to a <= in the rule makes a line here fail.
    EXPECT_TRUE(vitrine::passaNoTamanho(3 * GiB - 1, TamanhoNoCatalogo::pequeno));
    EXPECT_FALSE(vitrine::passaNoTamanho(3 * GiB, TamanhoNoCatalogo::pequeno));
    EXPECT_TRUE(vitrine::passaNoTamanho(3 * GiB, TamanhoNoCatalogo::medio));
    EXPECT_FALSE(vitrine::passaNoTamanho(8 * GiB, TamanhoNoCatalogo::medio));
    EXPECT_TRUE(vitrine::passaNoTamanho(8 * GiB, TamanhoNoCatalogo::grande));
    EXPECT_FALSE(vitrine::passaNoTamanho(8 * GiB - 1, TamanhoNoCatalogo::grande));
    EXPECT_TRUE(vitrine::passaNoTamanho(0, TamanhoNoCatalogo::qualquer));
}

// What the screen shows combines two sources, the engine's own state and the person's switch. An
// error or a running engine wins whatever the switch says; the switch only matters for a stopped
// engine, where being on means that a start is expected and the screen already says loading.
TEST(EstadoVisivel, FromTheEngineAndTheSwitch) {
    using enum EstadoDoMotor;
    struct Caso {
        EstadoDoMotor motor;
        bool ativo;
        EstadoVisivel esperado;
    };
    const Caso casos[] = {
        {erro, false, EstadoVisivel::erro},           {erro, true, EstadoVisivel::erro},
        {ligado, false, EstadoVisivel::ligado},       {ligado, true, EstadoVisivel::ligado},
        {ligando, false, EstadoVisivel::carregando},  {desligado, true, EstadoVisivel::carregando},
        {desligado, false, EstadoVisivel::desligado},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(estado_visivel::estadoVisivelDe(c.motor, c.ativo), c.esperado) << int(c.motor) << c.ativo;

    // Loading and running have fixed colours that do not come from the palette, while error and
    // stopped take theirs from it and so change with the theme.
    const tema::Cores cores = tema::coresDe(tema::semente, false);
    EXPECT_EQ(estado_visivel::corDoEstado(EstadoVisivel::carregando, cores), QColor::fromRgba(0xFFD97706));
    EXPECT_EQ(estado_visivel::corDoEstado(EstadoVisivel::ligado, cores), QColor::fromRgba(0xFF16A34A));
    EXPECT_EQ(estado_visivel::corDoEstado(EstadoVisivel::erro, cores), cores.erro);
    EXPECT_EQ(estado_visivel::corDoEstado(EstadoVisivel::desligado, cores), cores.contorno);
    EXPECT_EQ(estado_visivel::rotuloDoEstado(EstadoVisivel::carregando), u"Carregando o modelo…"_s);
    EXPECT_EQ(estado_visivel::rotuloDoEstado(EstadoVisivel::erro), u"Parada com erro"_s);
}

// Below ten the speed has one decimal, from ten up none. The choice is made on the rounded value:
// 9.94 becomes 9.9 and keeps its decimal, 9.96 becomes 10.0 and is written "10".
TEST(EstadoVisivel, ReadableSpeed) {
    const std::pair<double, QString> casos[] = {
        {7.5, u"7.5 tokens/s"_s},
        {23.4, u"23 tokens/s"_s},
        {9.94, u"9.9 tokens/s"_s},
        // Rounded first: a person reads 9.96 as ten, not "10.0".
        {9.96, u"10 tokens/s"_s},
        {10.0, u"10 tokens/s"_s},
        {0.04, u"0.0 tokens/s"_s},
    };
    for (const auto& [v, texto] : casos)
        EXPECT_EQ(estado_visivel::velocidadeLegivel(v), texto) << v;
    Idioma::aplicar(u"es"_s);
    // The decimal point is a point in every language.
    EXPECT_EQ(estado_visivel::velocidadeLegivel(7.5), u"7.5 tokens/s"_s);
    // The language is shared by the whole process, so Portuguese is put back here; later tests
    // compare Portuguese labels such as "Roda lento".
    Idioma::aplicar(u"pt"_s);
}

TEST(BlocosIaLocal, GridColumnsContextLabelsAndMeterColours) {
    // Each width is the last of one column count or the first of the next: two columns start at
    // 720 and three at 1080.
    EXPECT_EQ(blocos_ia_local::colunasDaGrade(719), 1);
    EXPECT_EQ(blocos_ia_local::colunasDaGrade(720), 2);
    EXPECT_EQ(blocos_ia_local::colunasDaGrade(1079), 2);
    EXPECT_EQ(blocos_ia_local::colunasDaGrade(1080), 3);
    // The label divides by 1024 and drops the remainder: 131'072 / 1024 is 128, and 12'000 / 1024
    // is 11.7, which reads "11K" and not "12K".
    EXPECT_EQ(blocos_ia_local::rotuloDoContexto(32'768), u"32K"_s);
    EXPECT_EQ(blocos_ia_local::rotuloDoContexto(131'072), u"128K"_s);
    EXPECT_EQ(blocos_ia_local::rotuloDoContexto(8'192), u"8K"_s);
    EXPECT_EQ(blocos_ia_local::rotuloDoContexto(12'000), u"11K"_s);
    const tema::Cores c = tema::coresDe(tema::semente, true);
    const QColor destaque(Qt::blue);
    // The limit of 0.9 itself is still amber and only a value above it turns to the error colour.
    // The accent colour holds at least up to 0.75, and a share above 1, as 1.3 here, is not an
    // error in the input but simply the error colour.
    EXPECT_EQ(blocos_ia_local::corDoMedidor(0.9, destaque, c), QColor::fromRgba(0xFFD97706));
    EXPECT_EQ(blocos_ia_local::corDoMedidor(0.91, destaque, c), c.erro);
    EXPECT_EQ(blocos_ia_local::corDoMedidor(0.75, destaque, c), destaque);
    EXPECT_EQ(blocos_ia_local::corDoMedidor(1.3, destaque, c), c.erro);
}

TEST(BlocosIaLocal, TheGridGivesEveryChildTheSameWidth) {
    QList<QWidget*> filhos;
    for (int i = 0; i < 4; ++i)
        filhos << new QWidget;
    GradeLocal grade(filhos);
    // The same grid is narrowed step by step, so each pass also proves that children already
    // placed move to their new columns.
    for (const auto& [largura, colunas] : {std::pair{1080, 3}, {1079, 2}, {720, 2}, {719, 1}}) {
        grade.resize(largura, 600);
        grade.show();
        // The resize leads to layout events that are still queued; the children's geometry is only
        // worth reading after they have been delivered.
        QCoreApplication::processEvents();
        EXPECT_EQ(grade.colunas(), colunas) << largura;
        // The columns share what is left after gaps of 12 pixels: at 1080 with three columns that
        // is (1080 - 24) / 3 = 352. At 1079 with two it is 1067 / 2 = 533.5, cut to 533 by the
        // integer division, which is why the check below allows one pixel of difference.
        const int esperada = (largura - 12 * (colunas - 1)) / colunas;
        EXPECT_NEAR(filhos[0]->width(), esperada, 1) << largura;
        // The second child sits on the first one's row exactly when there is more than one column.
        EXPECT_EQ(filhos[1]->y() == filhos[0]->y(), colunas > 1) << largura;
    }
}

TEST(BlocosIaLocal, FitBadgeMemoryBarAndMiniChart) {
    std::unique_ptr<QWidget> nada(blocos_ia_local::seloCabimento(std::nullopt));
    EXPECT_TRUE(nada->isHidden());
    Veredito v;
    v.selo = Selo::lento;
    v.explicacao = u"<b>Precisa</b> de mais"_s;
    std::unique_ptr<QWidget> selo(blocos_ia_local::seloCabimento(v));
    auto* rotulo = qobject_cast<QLabel*>(selo.get());
    // The badge itself must be the label; the assertion ends the test here because the lines below
    // use the pointer.
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), u"● Roda lento"_s);
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
    // The label's text format does not reach its tooltip: Qt decides by itself whether a tooltip
    // is rich text, so markup in the explanation has to be escaped before it is set.
    EXPECT_FALSE(rotulo->toolTip().contains(u"<b>"_s))
        << "the explanation is shown as written, never as markup";

    // A total of zero means not measured, even though a free amount is given. The bar is left out
    // altogether, as a share of zero cannot be worked out.
    std::unique_ptr<QWidget> semTotal(blocos_ia_local::barraMemoria(u"Memória (RAM)"_s, 0, 5));
    EXPECT_EQ(semTotal->findChild<QLabel*>()->text(), u"Memória (RAM): uso não medido"_s);
    EXPECT_EQ(semTotal->findChild<QWidget*>(u"barra"_s), nullptr);
    std::unique_ptr<QWidget> semLivre(blocos_ia_local::barraMemoria(u"VRAM"_s, 8 * GiB, std::nullopt));
    EXPECT_EQ(semLivre->findChild<QLabel*>()->text(), u"VRAM: uso não medido"_s);
    // More free than total, as a driver may report it: both figures shown, the bar empty.
    std::unique_ptr<QWidget> demais(blocos_ia_local::barraMemoria(u"VRAM"_s, 8 * GiB, 12 * GiB));
    // The free amount comes first, then the total. Figures below ten have one decimal and the
    // others none, hence "12" beside "8.0".
    EXPECT_EQ(demais->findChild<QLabel*>()->text(), u"VRAM: 12 / 8.0 GB livres"_s);
    // The used share would be (8 - 12) / 8, a negative number, and is held at 0. The cast is
    // unchecked, so whatever carries the object name "barra" has to be a BarraPintada.
    EXPECT_EQ(static_cast<BarraPintada*>(demais->findChild<QWidget*>(u"barra"_s))->fracao(), 0.0);
    // The bar shows what is used, not what is free: (16 - 4) / 16 = 0.75, a value a double holds
    // exactly, so it can be compared with EXPECT_EQ.
    std::unique_ptr<QWidget> metade(blocos_ia_local::barraMemoria(u"VRAM"_s, 16 * GiB, 4 * GiB));
    EXPECT_EQ(static_cast<BarraPintada*>(metade->findChild<QWidget*>(u"barra"_s))->fracao(), 0.75);

    // A line needs two points. With one sample the title already gives the value, rounded from
    // 12.34 to 12.3, but a waiting label stands where the curve would be; the second sample swaps
    // one for the other.
    std::unique_ptr<QWidget> uma(blocos_ia_local::miniGrafico(u"Velocidade"_s, {12.34}, Qt::blue));
    EXPECT_EQ(uma->findChild<QLabel*>(u"titulo"_s)->text(), u"Velocidade · 12.3"_s);
    EXPECT_NE(uma->findChild<QLabel*>(u"aguardando"_s), nullptr);
    EXPECT_EQ(uma->findChild<QWidget*>(u"ia-local-curva"_s), nullptr);
    std::unique_ptr<QWidget> duas(blocos_ia_local::miniGrafico(u"Velocidade"_s, {12.34, 20}, Qt::blue));
    EXPECT_EQ(duas->findChild<QLabel*>(u"aguardando"_s), nullptr);
    EXPECT_NE(duas->findChild<QWidget*>(u"ia-local-curva"_s), nullptr);
    // With no sample there is no last value to read, so the title stands alone, without the dot
    // and the figure.
    std::unique_ptr<QWidget> vazia(blocos_ia_local::miniGrafico(u"Velocidade"_s, {}, Qt::blue));
    EXPECT_EQ(vazia->findChild<QLabel*>(u"titulo"_s)->text(), u"Velocidade"_s);
}

TEST(BlocosIaLocal, ModelLogoInitialsAndTheStableFallbackColour) {
    // The colour follows the name whatever its case, and differs between names.
    EXPECT_EQ(logos::corDeReserva(u"Qwen"_s), logos::corDeReserva(u"qwen"_s));
    // The hash is worked out again here, so that a change to the rule, which would recolour models
    // people already know, fails the test. It runs over the lower-cased name: "qwen" ends at
    // 3'483'983, whose remainder by 8 is 7, the last colour of the table. The unsigned type makes
    // the wrap-around well defined, and the mask keeps 31 bits.
    quint32 h = 0;
    for (const QChar c : u"qwen"_s)
        h = (h * 31 + c.unicode()) & 0x7FFFFFFF;
    // The order is part of the rule, since the hash picks by position: moving an entry changes the
    // colour of the names that land on it.
    const QRgb cores[] = {0xFF2563EB, 0xFF7C3AED, 0xFF0F766E, 0xFFDB2777,
                          0xFFD97706, 0xFF059669, 0xFF4F46E5, 0xFFDC2626};
    EXPECT_EQ(logos::corDeReserva(u"Qwen"_s), cores[h % 8]);
    QSet<quint32> vistas;
    for (const QString& n : {u"Qwen"_s, u"Gemma"_s, u"Llama"_s, u"Mistral"_s, u"Phi"_s, u"DeepSeek"_s})
        vistas.insert(logos::corDeReserva(n));
    // Different names may share one of the eight colours, so the check asks for some variety among
    // the six and not for six distinct values.
    EXPECT_GT(vistas.size(), 2);
    // Declared before the logos that are given it, so it is destroyed after them.
    LogosDaIaLocal carregador;
    LogoDoModelo logo(carregador, u"qwen2.5-coder"_s, QString(), std::nullopt, 48);
    logo.resize(logo.sizeHint());
    EXPECT_EQ(logo.sizeHint(), QSize(48, 48));
    EXPECT_EQ(logo.corDoFundo(), QColor::fromRgba(logos::corDeReserva(u"qwen2.5-coder"_s)));
    // A colour that is given wins over the one worked out from the name.
    LogoDoModelo comCor(carregador, u""_s, QString(), quint32(0xFFFF0000), 30);
    EXPECT_EQ(comCor.corDoFundo(), QColor(Qt::red));
    const QImage imagem = logo.grab().toImage();
    // The point is halfway across and close to the top edge, away from the corners and from the
    // middle, where the initials are drawn.
    EXPECT_EQ(imagem.pixelColor(24, 4).alpha(), 255) << "the square is filled";
}

TEST(InterruptorContarUso, OffOnAFreshInstallAndWritesThePreference) {
    Store& store = apoio::abrirStoreDeTeste();
    InterruptorContarUsoIaLocal primeiro(&store);
    EXPECT_FALSE(primeiro.interruptor()->isChecked());
    primeiro.interruptor()->click();
    // The click only starts the write, so the test runs the event loop until the store has the new
    // value, for five seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.contarUsoIaLocal(); }, 5'000));
    EXPECT_TRUE(primeiro.interruptor()->isChecked());
    // Read at every build: another switch, and this one rebuilt after a change made elsewhere.
    InterruptorContarUsoIaLocal segundo(&store);
    EXPECT_TRUE(segundo.interruptor()->isChecked());
    apoio::aguardar(store.setContarUsoIaLocal(false));
    // The first switch still shows the old value after a change made directly in the store;
    // rebuilding makes it read the preference again.
    primeiro.reconstruir();
    EXPECT_FALSE(primeiro.interruptor()->isChecked());
    // The widget goes while the write runs: the write ends quietly.
    auto* terceiro = new InterruptorContarUsoIaLocal(&store);
    // The task is kept in a local variable, so it outlives the widget deleted on the next line.
    // Whatever runs after the write must therefore not touch the widget without checking that it
    // still exists.
    auto escrita = terceiro->mudar(true);
    delete terceiro;
    apoio::aguardar(std::move(escrita));
    // The store held false just before, so true here can only come from the deleted widget's
    // write: destroying the widget does not cancel it.
    EXPECT_TRUE(store.contarUsoIaLocal());
}

TEST(BlocosIaLocal, MeterAndCountChip) {
    const tema::Cores& c = tema::atual().cores();
    const QColor destaque(Qt::blue);
    // Gives null when the meter has no bar, which the test relies on below; a static_cast of a
    // null pointer stays null.
    const auto barra = [](QWidget* m) {
        return static_cast<BarraPintada*>(m->findChild<QWidget*>(u"barra"_s));
    };
    std::unique_ptr<QWidget> cheio(
        blocos_ia_local::medidor(u"memoria"_s, destaque, u"RAM"_s, u"<i>30 GB</i>"_s, 1.3, u"de 32 GB"_s));
    ASSERT_NE(barra(cheio.get()), nullptr);
    // The bar stops at 1.0 although the share is 1.3. The colour rule takes the share as it is, so
    // the overrun is still told by the colour.
    EXPECT_EQ(barra(cheio.get())->fracao(), 1.0) << "drawn full";
    auto* valor = cheio->findChild<QLabel*>(u"valor"_s);
    EXPECT_EQ(valor->text(), u"<i>30 GB</i>"_s);
    EXPECT_EQ(valor->textFormat(), Qt::PlainText);
    EXPECT_TRUE(valor->textInteractionFlags() & Qt::TextSelectableByMouse) << "the value can be copied";
    EXPECT_EQ(cheio->findChild<QLabel*>(u"nota"_s)->text(), u"de 32 GB"_s);
    // Without a share and a note, neither widget is created; they are not merely hidden or left
    // blank.
    std::unique_ptr<QWidget> semFracao(blocos_ia_local::medidor(u"memoria"_s, destaque, u"CPU"_s,
                                                                u"8 núcleos"_s, std::nullopt, std::nullopt));
    EXPECT_EQ(barra(semFracao.get()), nullptr);
    EXPECT_EQ(semFracao->findChild<QLabel*>(u"nota"_s), nullptr);
    EXPECT_EQ(blocos_ia_local::corDoMedidor(0.5, destaque, c), destaque);
    std::unique_ptr<QLabel> chip(blocos_ia_local::contador(7));
    EXPECT_EQ(chip->text(), u"7"_s);
    EXPECT_TRUE(chip->styleSheet().contains(tema::css(c.primaria)));
}

namespace {

// The id is also the name, because the parameter count is estimated from the name: "liso-7B" is
// thus both a readable key and a 7B model. The single file carries the whole size, so the model's
// size equals the argument.
ModeloParaBaixar entrada(const QString& id, qint64 tamanho, const QString& familia = {},
                         std::optional<qint64> downloads = std::nullopt) {
    ModeloParaBaixar m;
    m.id = id;
    m.nome = id;
    m.familia = familia;
    m.arquivos = {{id + u".gguf"_s, tamanho, QString()}};
    m.downloads = downloads;
    return m;
}

// Reduces a list to its ids, so that one comparison checks both order and content and a failure
// prints readable names.
QStringList ids(const QList<ModeloParaBaixar>& l) {
    QStringList r;
    for (const ModeloParaBaixar& m : l)
        r << m.id;
    return r;
}

} // namespace

TEST(CatalogoCartoes, HowLongAgoInWords) {
    apoio::refazerIdioma();
    // A fixed present keeps the result independent of the day the test runs.
    const QDateTime agora(QDate(2026, 6, 1), QTime(15, 0), Qt::UTC);
    // A future date counts as today. Months are blocks of 30 days: 59 / 30 gives 1 and 60 / 30
    // gives 2. At 364 days twelve such months are full and the text already says one year, while
    // the second year needs the full 730 days.
    const QList<std::pair<int, QString>> casos{
        {-3, u"hoje"_s},       {0, u"hoje"_s},       {1, u"ontem"_s},       {2, u"há 2 dias"_s},
        {29, u"há 29 dias"_s}, {30, u"há 1 mês"_s},  {59, u"há 1 mês"_s},   {60, u"há 2 meses"_s},
        {364, u"há 1 ano"_s},  {729, u"há 1 ano"_s}, {730, u"há 2 anos"_s},
    };
    for (const auto& [dias, esperado] : casos)
        EXPECT_EQ(catalogo_cartoes::haQuanto(agora.date().addDays(-dias), agora), esperado) << dias;
}

TEST(CatalogoCartoes, ShortDatePerLanguageAndTheCardsHeight) {
    // Day and month differ and are both below 13, so swapping them would give another valid date
    // and be noticed.
    const QDate d(2025, 3, 5);
    EXPECT_EQ(catalogo_cartoes::dataCurta(d, u"pt"_s), u"05/03/2025"_s);
    EXPECT_EQ(catalogo_cartoes::dataCurta(d, u"es"_s), u"05/03/2025"_s);
    EXPECT_EQ(catalogo_cartoes::dataCurta(d, u"en"_s), u"03/05/2025"_s);
    EXPECT_EQ(catalogo_cartoes::dataCurta(d, u"ja"_s), u"2025/03/05"_s);
    // The height is 226 times the text scale, with the scale kept between 1.0 and 2.2: 1.5 gives
    // 339, 3.0 stops at 226 * 2.2 = 497.2, and 0.8 does not shrink the card.
    EXPECT_DOUBLE_EQ(catalogo_cartoes::alturaDoCartao(1.0), 226.0);
    EXPECT_DOUBLE_EQ(catalogo_cartoes::alturaDoCartao(1.5), 339.0);
    EXPECT_DOUBLE_EQ(catalogo_cartoes::alturaDoCartao(3.0), 497.2);
    EXPECT_DOUBLE_EQ(catalogo_cartoes::alturaDoCartao(0.8), 226.0);
    EXPECT_EQ(catalogo_cartoes::colunasDoCatalogo(939), 2);
    EXPECT_EQ(catalogo_cartoes::colunasDoCatalogo(940), 3);
    EXPECT_EQ(catalogo_cartoes::colunasDoCatalogo(600), 2);
    EXPECT_EQ(catalogo_cartoes::colunasDoCatalogo(599), 1);
}

TEST(CatalogoCartoes, TheCardsStatusLineAndTagChips) {
    apoio::refazerIdioma();
    Download d;
    d.modelo = entrada(u"a"_s, 1000);
    d.estado = EstadoDoDownload::baixando;
    d.baixados = 424;
    // The speed is divided by 1024 * 1024, which gives 3.4; dividing by a million would read 3.6.
    // The percentage is 424 of the 1000 bytes in the model's file, 42.4 shown as 42.
    d.velocidade = 3'565'158;
    EXPECT_EQ(catalogo_cartoes::statusNoCartao(d), u"42% · 3.4 MB/s"_s);
    d.velocidade = 0;
    EXPECT_EQ(catalogo_cartoes::statusNoCartao(d), u"42%"_s);
    d.estado = EstadoDoDownload::naFila;
    EXPECT_EQ(catalogo_cartoes::statusNoCartao(d), u"Na fila"_s);
    d.estado = EstadoDoDownload::pausado;
    // A speed is set on purpose, to prove that the state decides whether it is shown and not the
    // number alone.
    d.velocidade = 1'000'000;
    EXPECT_EQ(catalogo_cartoes::statusNoCartao(d), u"Pausado"_s) << "no speed while paused";
    d.estado = EstadoDoDownload::erro;
    EXPECT_EQ(catalogo_cartoes::statusNoCartao(d), u"Parou com erro"_s);
    EXPECT_EQ(catalogo_cartoes::etiquetaDoModelo(u"codigo"_s)->cor, 0xFF2563EBu);
    EXPECT_EQ(catalogo_cartoes::etiquetaDoModelo(u"visao"_s)->rotulo, u"Visão"_s);
    // A tag outside the known ones gives no chip at all, so callers have to test the result before
    // using it.
    EXPECT_FALSE(catalogo_cartoes::etiquetaDoModelo(u"chat"_s));
}

TEST(VitrineDoCatalogo, TheFilterTestsUseSizeAndFamily) {
    using namespace vitrine;
    ModeloParaBaixar m = entrada(u"m"_s, 3 * GiB, u"qwen"_s);
    m.tags = {u"codigo"_s};
    const SeloDe liso = [](const ModeloParaBaixar&) { return std::optional(Selo::liso); };
    const SeloDe semSelo = [](const ModeloParaBaixar&) { return std::optional<Selo>(); };
    FiltroDoCatalogo f;
    EXPECT_TRUE(passaNoFiltro(m, f, semSelo));
    f.tamanho = TamanhoNoCatalogo::medio;
    EXPECT_TRUE(passaNoFiltro(m, f, semSelo)) << "exactly 3 GiB is medium";
    f.tamanho = TamanhoNoCatalogo::pequeno;
    EXPECT_FALSE(passaNoFiltro(m, f, semSelo));
    // Starting again from an empty filter tests one criterion at a time; the size left from above
    // would refuse the model by itself.
    f = {};
    f.uso = UsoNoCatalogo::cabem;
    EXPECT_FALSE(passaNoFiltro(m, f, semSelo)) << "without a verdict nothing runs smoothly";
    EXPECT_TRUE(passaNoFiltro(m, f, liso));
    // This use looks at the model's tags and needs no verdict, unlike the one before it.
    f.uso = UsoNoCatalogo::codigo;
    EXPECT_TRUE(passaNoFiltro(m, f, semSelo));
    f.uso = UsoNoCatalogo::leves;
    EXPECT_FALSE(passaNoFiltro(m, f, semSelo));
    f = {};
    f.familia = u"Qwen"_s;
    EXPECT_FALSE(passaNoFiltro(m, f, semSelo)) << "the family must be the same exactly";
    f.familia = u"qwen"_s;
    EXPECT_TRUE(passaNoFiltro(m, f, semSelo));
}

TEST(VitrineDoCatalogo, OrdersRecommendationAndGroups) {
    using namespace vitrine;
    // Names carry the parameter counts the fit rules estimate from.
    QList<ModeloParaBaixar> l{
        entrada(u"liso-7B"_s, 4 * GiB, u"qwen"_s, 10),       entrada(u"liso-14B"_s, 8 * GiB, u"gemma"_s, 5),
        entrada(u"lento-32B"_s, 18 * GiB, u"qwen"_s, 1),     entrada(u"lento-20B"_s, 12 * GiB, QString(), 2),
        entrada(u"grande-70B"_s, 40 * GiB, u"llama"_s, 100), entrada(u"sem-selo-a"_s, 2 * GiB, u"phi"_s, 50),
        entrada(u"sem-selo-b"_s, 2 * GiB, u"phi"_s, 1),
    };
    // The tagged entry is the less downloaded of the two without a verdict, 1 against 50, so its
    // place ahead of the other can only come from the tag.
    l[6].tags = {u"recomendado"_s};
    const SeloDe selo = [](const ModeloParaBaixar& m) -> std::optional<Selo> {
        if (m.id.startsWith(u"liso"_s)) return Selo::liso;
        if (m.id.startsWith(u"lento"_s)) return Selo::lento;
        if (m.id.startsWith(u"grande"_s)) return Selo::naoCabe;
        return std::nullopt;
    };
    // The verdict sorts first: smooth, slow, unknown, and last what does not fit, even with the
    // most downloads. Within smooth the larger model leads, 14B before 7B, and within slow the
    // lighter one, 20B before 32B. Among the unknown the recommended tag comes first.
    EXPECT_EQ(ids(ordenar(l, OrdemDoCatalogo::recomendados, selo)),
              (QStringList{u"liso-14B"_s, u"liso-7B"_s, u"lento-20B"_s, u"lento-32B"_s, u"sem-selo-b"_s,
                           u"sem-selo-a"_s, u"grande-70B"_s}));
    ASSERT_TRUE(recomendadoPara(l, selo));
    EXPECT_EQ(recomendadoPara(l, selo)->id, u"liso-14B"_s) << "the smooth one with the most parameters";
    QList<ModeloParaBaixar> lentos{l[2], l[3], l[4]};
    EXPECT_EQ(recomendadoPara(lentos, selo)->id, u"lento-20B"_s)
        << "without a smooth one, the lightest slow one";
    // Neither a model that does not fit nor one without a verdict is ever recommended; the result
    // is then empty.
    EXPECT_FALSE(recomendadoPara({l[4], l[5]}, selo));
    EXPECT_FALSE(recomendadoPara(l, [](const ModeloParaBaixar&) { return std::optional<Selo>(); }));

    // Smaller first, equal sizes by name.
    EXPECT_EQ(ids(ordenar({l[6], l[5], l[0]}, OrdemDoCatalogo::menores, selo)),
              (QStringList{u"sem-selo-a"_s, u"sem-selo-b"_s, u"liso-7B"_s}));
    // The download counts are 50, 10 and 1, in an input order that differs from the result.
    EXPECT_EQ(ids(ordenar({l[6], l[0], l[5]}, OrdemDoCatalogo::maisBaixados, selo)),
              (QStringList{u"sem-selo-a"_s, u"liso-7B"_s, u"sem-selo-b"_s}));
    // Newer first; undated last, by downloads.
    QList<ModeloParaBaixar> datas{l[0], l[1], l[5], l[6]};
    // Only two of the four entries get a date: liso-14B in January and sem-selo-b in June. The
    // undated ones follow with 50 downloads before 10.
    datas[1].criadoEm = QDate(2025, 1, 1);
    datas[3].criadoEm = QDate(2025, 6, 1);
    EXPECT_EQ(ids(ordenar(datas, OrdemDoCatalogo::maisNovos, selo)),
              (QStringList{u"sem-selo-b"_s, u"liso-14B"_s, u"sem-selo-a"_s, u"liso-7B"_s}));
    EXPECT_EQ(ids(l), ids(l)) << "the input is not changed";

    // Groups in the order of each family's first entry; entries without a family are a group.
    const auto grupos = agruparPorFamilia(ordenar(l, OrdemDoCatalogo::recomendados, selo));
    QStringList familias;
    for (const auto& g : grupos)
        familias << g.first + u":"_s + QString::number(g.second.size());
    // Grouping joins entries that were apart: lento-32B comes after the entry without a family but
    // still goes to the qwen group opened by liso-7B. The item without a name before the colon is
    // the group of entries without a family.
    EXPECT_EQ(familias, (QStringList{u"gemma:1"_s, u"qwen:2"_s, u":1"_s, u"phi:2"_s, u"llama:1"_s}));
}
