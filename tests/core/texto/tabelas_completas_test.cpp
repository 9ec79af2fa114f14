// Every text the interface hands to the translation has its English, Spanish and Japanese
// rows. The sources under app/ are read as they are: every string literal given to
// idioma::t, Idioma::texto, arranqueDaRaiz().mostrar (its stage texts are translated on
// the splash) or a file's local helper t() that calls idioma::t, or marked TEXTO_TRADUZIVEL where it is kept
// to be translated later, must stand in the tables for each language; a failure lists the missing texts per
// language with the file that uses them, so a new screen's author sees exactly which rows to add.

#include "core/texto/idioma_tabelas.h"

#include "apoio/fontes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Texts handed to the translation that stay as they are in every language (a name that is
// never translated), each with its reason. None so far.
const QMap<QString, QString>& semTraducao() {
    static const QMap<QString, QString> lista{};
    return lista;
}

// The calls whose string literals are texts to translate.
const QStringList& chamadas() {
    static const QStringList lista{u"idioma::t"_s, u"Idioma::texto"_s, u"TEXTO_TRADUZIVEL"_s,
                                   u"arranqueDaRaiz().mostrar"_s};
    return lista;
}

bool ehDeIdentificador(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Where a literal that begins at `i` ends (just past its closing quote, before any
// suffix), or -1 when none begins there. Handles the u8/u/U/L prefixes and raw strings.
qsizetype fimDoLiteral(const QString& s, qsizetype i, bool* cru = nullptr, qsizetype* conteudo = nullptr,
                       qsizetype* fimDoConteudo = nullptr) {
    qsizetype j = i;
    if (QStringView(s).mid(j, 2) == u"u8")
        j += 2;
    else if (j < s.size() && (s[j] == u'u' || s[j] == u'U' || s[j] == u'L'))
        ++j;
    const bool ehCru = j < s.size() && s[j] == u'R' && j + 1 < s.size() && s[j + 1] == u'"';
    if (ehCru) ++j;
    if (j >= s.size() || s[j] != u'"') return -1;
    if (j > i && i > 0 && ehDeIdentificador(s[i - 1])) return -1;
    if (cru) *cru = ehCru;
    if (ehCru) {
        const qsizetype abre = s.indexOf(u'(', j + 1);
        if (abre < 0) return -1;
        const QString fecha = u')' + s.mid(j + 1, abre - j - 1) + u'"';
        const qsizetype f = s.indexOf(fecha, abre + 1);
        if (f < 0) return -1;
        if (conteudo) *conteudo = abre + 1;
        if (fimDoConteudo) *fimDoConteudo = f;
        return f + fecha.size();
    }
    qsizetype k = j + 1;
    while (k < s.size() && s[k] != u'"') {
        if (s[k] == u'\\') ++k;
        ++k;
    }
    if (conteudo) *conteudo = j + 1;
    if (fimDoConteudo) *fimDoConteudo = k;
    return k + 1;
}

// The source without its comments; string and character literals stay as they are.
QString semComentarios(const QString& s) {
    QString r;
    r.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        const QStringView dois = QStringView(s).mid(i, 2);
        if (dois == u"//") {
            while (i < s.size() && s[i] != u'\n')
                ++i;
        } else if (dois == u"/*") {
            const qsizetype f = s.indexOf(u"*/"_s, i + 2);
            const qsizetype ate = f < 0 ? s.size() : f + 2;
            for (; i < ate; ++i)
                if (s[i] == u'\n') r += u'\n';
        } else if (const qsizetype f = fimDoLiteral(s, i); f > 0) {
            r += s.mid(i, f - i);
            i = f;
        } else if (s[i] == u'\'' && (i == 0 || !ehDeIdentificador(s[i - 1]))) {
            // A character literal ('"', '\''); after a digit it is a digit separator.
            qsizetype k = i + 1;
            while (k < s.size() && s[k] != u'\'' && s[k] != u'\n') {
                if (s[k] == u'\\') ++k;
                ++k;
            }
            r += s.mid(i, k + 1 - i);
            i = k + 1;
        } else {
            r += s[i++];
        }
    }
    return r;
}

QString semEscapes(const QString& t) {
    QString r;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'\\' || i + 1 >= t.size()) {
            r += t[i];
            continue;
        }
        const QChar c = t[++i];
        switch (c.unicode()) {
        case u'n':
            r += u'\n';
            break;
        case u't':
            r += u'\t';
            break;
        case u'r':
            r += u'\r';
            break;
        case u'u':
            r += QChar(char16_t(t.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
            break;
        case u'x': {
            qsizetype k = i + 1;
            while (k < t.size() && QStringLiteral("0123456789abcdefABCDEF").contains(t[k]))
                ++k;
            r += QChar(char16_t(t.mid(i + 1, k - i - 1).toUShort(nullptr, 16)));
            i = k - 1;
            break;
        }
        default:
            r += c;
        }
    }
    return r;
}

// The texts of the string literals in an argument: literals next to each other (only
// white space between them) are one text, as the compiler joins them.
QStringList textosDoArgumento(const QString& arg) {
    QStringList textos;
    qsizetype i = 0;
    bool juntar = false;
    while (i < arg.size()) {
        bool cru = false;
        qsizetype de = 0, ate = 0;
        const qsizetype f = fimDoLiteral(arg, i, &cru, &de, &ate);
        if (f < 0) {
            if (!arg[i].isSpace()) juntar = false;
            ++i;
            continue;
        }
        const QString texto = cru ? arg.mid(de, ate - de) : semEscapes(arg.mid(de, ate - de));
        if (juntar && !textos.isEmpty())
            textos.last() += texto;
        else
            textos << texto;
        i = f;
        while (i < arg.size() && ehDeIdentificador(arg[i]))
            ++i; // a literal suffix (_s, _qs)
        juntar = true;
    }
    return textos;
}

// A file may keep a short local helper, `QString t(const char16_t* texto) { return
// idioma::t(…); }`: its calls hand texts to the translation too.
bool temAtalhoLocal(const QString& s) {
    static const QRegularExpression atalho(
        u"QString\\s+t\\s*\\(\\s*const\\s+char16_t\\s*\\*\\s*\\w+\\s*\\)\\s*\\{\\s*return\\s+idioma::t\\("_s);
    return atalho.match(s).hasMatch();
}

// Every text handed to the translation in one source text (to `chamadasDaFonte`, the
// translation's calls by default).
QStringList textosDaFonte(const QString& fonte, const QStringList& chamadasDaFonte = chamadas()) {
    const QString s = semComentarios(fonte);
    QStringList abrem;
    for (const QString& nome : chamadasDaFonte)
        abrem << nome + u'(';
    if (chamadasDaFonte.contains(u"idioma::t"_s) && temAtalhoLocal(s)) abrem << u"t("_s;
    QStringList textos;
    // One walk over the code, string literals skipped whole: a call written inside a
    // literal is text, not a call.
    qsizetype i = 0;
    while (i < s.size()) {
        if (const qsizetype f = fimDoLiteral(s, i); f > 0) {
            i = f;
            continue;
        }
        // Only the call itself: not a longer name, a qualified one or a member.
        const bool inicio = i == 0 || !(ehDeIdentificador(s[i - 1]) || s[i - 1] == u':' || s[i - 1] == u'.' ||
                                        s[i - 1] == u'>');
        qsizetype abre = -1;
        for (const QString& a : std::as_const(abrem))
            if (inicio && QStringView(s).mid(i, a.size()) == a) abre = a.size();
        if (abre < 0) {
            ++i;
            continue;
        }
        // The argument, up to the matching parenthesis, literals skipped whole.
        qsizetype j = i + abre;
        int nivel = 1;
        while (j < s.size() && nivel > 0) {
            if (const qsizetype f = fimDoLiteral(s, j); f > 0) {
                j = f;
                continue;
            }
            if (s[j] == u'(') ++nivel;
            if (s[j] == u')') --nivel;
            ++j;
        }
        textos << textosDoArgumento(s.mid(i + abre, j - 1 - i - abre));
        i = j;
    }
    return textos;
}

// Portuguese text -> the files that hand it to the translation (or to `chamadasDaFonte`), over
// all of app/.
QMap<QString, QStringList> textosDoApp(const QStringList& chamadasDaFonte = chamadas()) {
    const QDir raiz(apoio::pastaDasFontes());
    QMap<QString, QStringList> r;
    QDirIterator it(raiz.path(), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        const QString relativo = raiz.relativeFilePath(caminho);
        // The tables hold the texts themselves, not calls.
        if (relativo.startsWith(u"core/texto/tabelas/"_s) || relativo == u"core/texto/idioma_tabelas.cpp"_s)
            continue;
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QString& t : textosDaFonte(QString::fromUtf8(f.readAll()), chamadasDaFonte))
            if (!r[t].contains(relativo)) r[t] << relativo;
    }
    return r;
}

using idioma_tabelas::Lingua;

// Every row the translation consults, in its order.
std::vector<std::span<const idioma_tabelas::Entrada>> todasAsTabelas() {
    std::vector<std::span<const idioma_tabelas::Entrada>> t{idioma_tabelas::geral()};
    for (const auto& area : idioma_tabelas::tabelasDasAreas())
        t.push_back(area);
    t.push_back(idioma_tabelas::guiaAprender());
    return t;
}

idioma_tabelas::Mapa mapaDe(Lingua lingua) {
    idioma_tabelas::Mapa mapa;
    for (const auto& tabela : todasAsTabelas())
        idioma_tabelas::acrescentar(mapa, tabela, lingua);
    return mapa;
}

QString qs(std::u16string_view v) {
    return QString(reinterpret_cast<const QChar*>(v.data()), qsizetype(v.size()));
}

QStringList marcadores(const QString& texto) {
    static const QRegularExpression chaves(u"\\{[A-Za-z_][A-Za-z0-9_]*\\}"_s);
    QStringList r;
    for (auto m = chaves.globalMatch(texto); m.hasNext();)
        r << m.next().captured();
    r.sort();
    return r;
}

} // namespace

// The reading of the sources, on the shapes the code uses.
TEST(TabelasCompletas, TheSourceReaderFindsTheTextsAsTheCompilerJoinsThem) {
    const struct {
        const char* nome;
        QString fonte;
        QStringList textos;
    } casos[] = {
        {"plain, QStringLiteral and suffixed literals",
         uR"x(a = idioma::t(u"Um"_s); b = idioma::t(QStringLiteral("Dois")); c = Idioma::texto(u"Três"_qs);)x"_s,
         {u"Um"_s, u"Dois"_s, u"Três"_s}},
        {"literals split over lines are one text",
         uR"x(idioma::t(u"Primeira parte, "
                 u"segunda parte."_s))x"_s,
         {u"Primeira parte, segunda parte."_s}},
        {"both sides of a choice",
         uR"x(idioma::t(milhoes ? u"mi"_qs : u"mil"_qs) + u"x")x"_s,
         {u"mi"_s, u"mil"_s}},
        {"a variable gives nothing; the call's own parentheses bound the argument",
         uR"x(idioma::t(texto).arg(u"fora"_s); idioma::t(QString::fromUtf16(u"dentro")))x"_s,
         {u"dentro"_s}},
        {"markers and stage texts",
         uR"x(k[] = TEXTO_TRADUZIVEL(u"Marcado"); arranqueDaRaiz().mostrar(QStringLiteral("Etapa"));)x"_s,
         {u"Marcado"_s, u"Etapa"_s}},
        {"a file's local helper that hands its text to the translation",
         uR"x(QString t(const char16_t* texto) { return idioma::t(QString::fromUtf16(texto)); }
              a = t(u"Local"); b = x.t(u"membro"); c = p->t(u"ponteiro"); d = at(u"outra");)x"_s,
         {u"Local"_s}},
        {"without such a helper a bare t() is someone else's", uR"x(a = t(u"Nada");)x"_s, {}},
        {"comments, other functions and escapes",
         uR"x(// idioma::t(u"comentado")
              /* idioma::t(u"bloco") */ meu_idioma::t(u"outro"); xidioma::t(u"nao");
              idioma::t(u"Aspas \"dentro\"\nlinha"_s) idioma::t(u"\u00e9")
              R"y(idioma::t(u"cru"))y";)x"_s,
         {u"Aspas \"dentro\"\nlinha"_s, u"é"_s}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(textosDaFonte(c.fonte), c.textos) << c.nome;
}

TEST(TabelasCompletas, EveryTextHandedToTheTranslationHasItsThreeLanguages) {
    const QMap<QString, QStringList> textos = textosDoApp();
    ASSERT_GT(textos.size(), 100) << "the sources were not read from " << apoio::pastaDasFontes().toStdString();
    const std::pair<Lingua, const char*> linguas[] = {
        {Lingua::en, "en"}, {Lingua::es, "es"}, {Lingua::ja, "ja"}};
    QString relatorio;
    for (const auto& [lingua, codigo] : linguas) {
        const idioma_tabelas::Mapa mapa = mapaDe(lingua);
        QStringList faltam;
        for (auto it = textos.cbegin(); it != textos.cend(); ++it)
            if (!semTraducao().contains(it.key()) && !mapa.contains(it.key()))
                faltam << u"  \""_s + it.key() + u"\"  (" + it.value().join(u", "_s) + u')';
        if (!faltam.isEmpty())
            relatorio += QString::fromLatin1(codigo) + u": " + QString::number(faltam.size()) +
                         u" texts without a row:\n" + faltam.join(u'\n') + u'\n';
    }
    EXPECT_TRUE(relatorio.isEmpty()) << "Add the rows to the area's table under core/texto/tabelas/:\n"
                                     << relatorio.toStdString();
    // A skipped text that nothing hands over any more leaves the list.
    for (auto it = semTraducao().cbegin(); it != semTraducao().cend(); ++it)
        EXPECT_TRUE(textos.contains(it.key())) << "no longer used: " << it.key().toStdString();
}

// The labels the project memory writes into files come from their own table, never from the
// interface's rows: each one handed to it has its row there, with the English and the
// Japanese form (Spanish may have none and then writes the Portuguese).
TEST(TabelasCompletas, EveryFileLabelOfTheMemoryHasItsRow) {
    const QMap<QString, QStringList> textos = textosDoApp({u"idioma::rotuloDaMemoria"_s});
    ASSERT_FALSE(textos.isEmpty()) << "the sources were not read from "
                                   << apoio::pastaDasFontes().toStdString();
    QHash<QString, const idioma_tabelas::Entrada*> linhas;
    for (const idioma_tabelas::Entrada& e : idioma_tabelas::rotulosDosArquivosDaMemoria())
        linhas.insert(qs(e.pt), &e);
    QStringList faltam;
    for (auto it = textos.cbegin(); it != textos.cend(); ++it) {
        const idioma_tabelas::Entrada* e = linhas.value(it.key());
        if (!e || e->en.empty() || e->ja.empty())
            faltam << u"  \""_s + it.key() + u"\"  (" + it.value().join(u", "_s) + u')';
    }
    EXPECT_TRUE(faltam.isEmpty()) << "Add the rows to the memory's file labels in core/texto/tabelas/:\n"
                                  << faltam.join(u'\n').toStdString();
}

TEST(TabelasCompletas, EveryTranslationKeepsThePlaceholdersOfItsSource) {
    QStringList erradas;
    for (const auto& tabela : todasAsTabelas())
        for (const idioma_tabelas::Entrada& e : tabela) {
            const QStringList fonte = marcadores(qs(e.pt));
            const std::pair<const char*, std::u16string_view> traducoes[] = {
                {"en", e.en}, {"es", e.es}, {"ja", e.ja}};
            for (const auto& [codigo, t] : traducoes)
                if (!t.empty() && marcadores(qs(t)) != fonte)
                    erradas << QString::fromLatin1(codigo) + u": \"" + qs(e.pt) + u"\" -> \"" + qs(t) + u'"';
        }
    EXPECT_TRUE(erradas.isEmpty()) << erradas.join(u'\n').toStdString();
}

// The first row of a text wins, so a second row elsewhere with another translation is
// silently never shown (and between two areas, which one wins depends on the link order).
// The learning guide keeps its own table on purpose; the translation test's own area
// overrides a row on purpose too.
TEST(TabelasCompletas, NoTextIsTranslatedTwoWays) {
    std::vector<std::span<const idioma_tabelas::Entrada>> gerais{idioma_tabelas::geral()};
    for (const auto& area : idioma_tabelas::tabelasDasAreas())
        if (area.empty() || qs(area.front().pt) != u"Texto só da área de teste") gerais.push_back(area);
    QStringList divergentes;
    for (const Lingua lingua : {Lingua::en, Lingua::es, Lingua::ja}) {
        QHash<QString, QString> vistas;
        for (const auto& tabela : gerais)
            for (const idioma_tabelas::Entrada& e : tabela) {
                const std::u16string_view t = lingua == Lingua::en   ? e.en
                                              : lingua == Lingua::es ? e.es
                                                                     : e.ja;
                if (t.empty()) continue;
                const QString fonte = qs(e.pt);
                const auto antes = vistas.constFind(fonte);
                if (antes == vistas.cend())
                    vistas.insert(fonte, qs(t));
                else if (*antes != qs(t))
                    divergentes << u'"' + fonte + u"\": \"" + *antes + u"\" / \"" + qs(t) + u'"';
            }
    }
    EXPECT_TRUE(divergentes.isEmpty()) << divergentes.join(u'\n').toStdString();
}

namespace {

// Words glued to a figure in the code ("3" + " modelos") never reach the tables: the sentence
// must be one translated template instead. These few are glued on purpose, each with its
// reason; the key is "file|text".
const QMap<QString, QString>& pedacosPermitidos() {
    static const QMap<QString, QString> lista{
        {u"ui/arquivos/revisao_codigo.cpp| KB"_s, u"a unit"_s},
        {u"ui/arquivos/revisao_codigo.cpp| MB"_s, u"a unit"_s},
        {u"ui/arquivos/revisao_codigo.cpp|Pro · "_s, u"a plan's name"_s},
        {u"ui/base/tema.cpp|pt"_s, u"a style sheet's unit"_s},
        {u"ui/chat/historico_da_conversa.cpp| de "_s,
         u"the date separator's day-month-year form is ordered"_s},
        {u"ui/chat/mcp_conversa.cpp|MCP · "_s, u"a protocol's name"_s},
        {u"ui/chat/medidor_da_conversa.cpp| tokens"_s, u"a unit"_s},
        {u"ui/tarefas/objetivo_conversa.cpp|min"_s, u"a unit"_s},
        {u"ui/tarefas/objetivo_conversa.cpp|min "_s, u"a unit"_s},
        {u"ui/chat/painel_de_chat.cpp|vazio"_s, u"an internal signature, never shown"_s},
        {u"ui/mensagem/estado_da_resposta.cpp|min "_s, u"a unit"_s},
        {u"ui/mcp/dialogo_instalacao_mcp.cpp| KB"_s, u"a unit"_s},
        {u"ui/mcp/dialogo_instalacao_mcp.cpp| MB"_s, u"a unit"_s},
        {u"ui/mensagem/message_view.cpp|min "_s, u"a unit"_s},
        {u"ui/navegacao/conversation_drawer.cpp| min"_s, u"the list's relative time is ordered as written"_s},
        {u"ui/navegacao/conversation_drawer.cpp|baixando histórico... "_s,
         u"the history sync's progress is ordered as written"_s},
        {u"ui/navegacao/conversation_drawer.cpp|conferindo histórico... "_s,
         u"the history sync's progress is ordered as written"_s},
        {u"ui/tarefas/tarefas_paralelas_painel.cpp|min"_s, u"a unit"_s},
    };
    return lista;
}

// "file|text" for every literal of words glued to QString::number(…) on either side, in the
// screens and in the model certification (whose sentences the provider page shows).
QSet<QString> pedacosColados() {
    const QDir raiz(apoio::pastaDasFontes());
    QStringList arquivos;
    QDirIterator it(raiz.filePath(u"ui"_s), {u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        arquivos << raiz.relativeFilePath(it.next());
    arquivos << u"core/provedores/certificacao_modelo.cpp"_s;
    static const QString literal = uR"re((?:u|QStringLiteral\(|ptTexto\()"((?:[^"\\]|\\.)*)")re"_s;
    static const QRegularExpression depois(uR"re(QString::number\([^;]{0,80}?\)\s*\+\s*)re"_s + literal);
    static const QRegularExpression antes(literal + uR"re((?:_s|_qs)?\)?\s*\+\s*QString::number\()re"_s);
    static const QRegularExpression palavras(uR"re(^[\s·.]*\p{L}+(?: \p{L}+)*[\s·.]*$)re"_s);
    QSet<QString> r;
    for (const QString& relativo : arquivos) {
        QFile f(raiz.filePath(relativo));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString s = semComentarios(QString::fromUtf8(f.readAll()));
        for (const QRegularExpression* re : {&depois, &antes})
            for (auto m = re->globalMatch(s); m.hasNext();) {
                const QString t = semEscapes(m.next().captured(1));
                qsizetype letras = 0;
                for (QChar c : t)
                    letras += c.isLetter();
                if (letras >= 2 && palavras.match(t).hasMatch()) r.insert(relativo + u'|' + t);
            }
    }
    return r;
}

} // namespace

TEST(TabelasCompletas, NoSentenceIsGluedFromAFigureAndLooseWords) {
    const QSet<QString> colados = pedacosColados();
    ASSERT_FALSE(colados.isEmpty()) << "the sources were not read from " << apoio::pastaDasFontes().toStdString();
    QStringList novos;
    for (const QString& c : colados)
        if (!pedacosPermitidos().contains(c)) novos << u"  "_s + c;
    novos.sort();
    EXPECT_TRUE(novos.isEmpty()) << "Words glued to a figure are never translated; write one template with a "
                                    "{placeholder}, hand it to idioma::t and fill it:\n"
                                 << novos.join(u'\n').toStdString();
    for (auto it = pedacosPermitidos().cbegin(); it != pedacosPermitidos().cend(); ++it)
        EXPECT_TRUE(colados.contains(it.key())) << "no longer glued: " << it.key().toStdString();
}
