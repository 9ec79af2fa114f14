// The plan-mode reads on a real project folder: what is refused (private paths, links out
// of the project, large and binary files, unsupported patterns), paging and the limits of
// listings and searches, and the pattern matcher's rules.

#include "apoio/executor_de_teste.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leituras_plano.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/repositorio_git.h"
#include "core/app_state/servicos.h"

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class LeiturasPlano : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override {
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    void escrever(const QString& relativo, const QByteArray& bytes) {
        apoio::escreverArquivo(raiz + u'/' + relativo, bytes);
    }
    QString ler(const QString& ferramenta, const Json& argumentos) {
        return aguardar(
            LeiturasDoPlano::executar(servicos::mencoes(), Zona{}, ferramenta, argumentos, u"c1"_s, projeto));
    }
    // The failure code of a read, or "" when it succeeded.
    QString codigo(const QString& ferramenta, const Json& argumentos) {
        try {
            ler(ferramenta, argumentos);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        }
        return {};
    }

    QTemporaryDir pasta, fora;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST(PadraoDoPlano, MatchesWholePaths) {
    struct Caso {
        const char* padrao;
        const char* caminho;
        bool casa;
    };
    const Caso casos[] = {
        {"**/*.md", "LEIA.md", true},
        {"**/*.md", "docs/a/b.md", true},
        {"*.md", "LEIA.md", true},
        {"*.md", "docs/a.md", false},
        {"**/b.md", "docs/ab.md", false},
        {"**/b.md", "docs/b.md", true},
        {"?.c", "a.c", true},
        {"?.c", "ab.c", false},
        {"a?c", "a/c", false},
        {"*.MD", "a.md", false},
        {"src/**", "src/a/b/c.txt", true},
        {"**", "x/y", true},
        {"src\\*.c", "src/a.c", true},
        {"", "a", false},
        {"a", "", false},
        {"**/x/**/y.txt", "x/y.txt", true},
        {"**/x/**/y.txt", "a/x/b/c/y.txt", true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(leituras_plano::padraoPlanoCasa(QString::fromUtf8(c.padrao), QString::fromUtf8(c.caminho)),
                  c.casa)
            << c.padrao << " / " << c.caminho;
    EXPECT_FALSE(leituras_plano::padraoPlanoCasa(u"*"_s + QString(128, u'a'), u"a"_s));
    EXPECT_FALSE(leituras_plano::padraoPlanoCasa(u"**"_s, QString(2049, u'a')));
}

TEST_F(LeiturasPlano, PrivatePathsLinksAndLargeFilesAreRefused) {
    escrever(u"ok.txt"_s, "ok\n");
    escrever(u".env"_s, "A=1");
    escrever(u".git/config"_s, "x");
    escrever(u"node_modules/x.js"_s, "x");
    escrever(u"id_rsa"_s, "x");
    escrever(u"chave.pem"_s, "x");
    escrever(u"grande.txt"_s, QByteArray(409'601, 'a'));
    escrever(u"limite.txt"_s, QByteArray(409'600, 'a'));
    escrever(u"FOTO.PNG"_s, "x");
    escrever(u"zero.txt"_s, QByteArray("a\0b", 3));
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "fora");
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/elo.txt"_s));

    const std::pair<const char*, const char*> casos[] = {
        {".env", "reference_blocked"},
        {"id_rsa", "reference_blocked"},
        {"chave.pem", "reference_blocked"},
        {".git/config", "reference_blocked"},
        {"node_modules/x.js", "reference_blocked"},
        {"../x", "reference_blocked"},
        {"elo.txt", "reference_outside_project"},
        {"grande.txt", "reference_too_large"},
        {"limite.txt", ""},
        {"FOTO.PNG", "reference_binary"},
        {"zero.txt", "reference_changed"},
        {".", "reference_outside_project"},
    };
    for (const auto& [caminho, esperado] : casos)
        EXPECT_EQ(codigo(u"ler_arquivo"_s, Json{{"caminho", caminho}}), QString::fromUtf8(esperado))
            << caminho;

    // Listings and searches leave them out.
    const QString lista = ler(u"listar_pasta"_s, Json::object());
    for (const char* fora : {".env", "id_rsa", "chave.pem", ".git", "node_modules", "elo.txt"})
        EXPECT_FALSE(lista.contains(QString::fromUtf8(fora))) << fora;
    EXPECT_TRUE(lista.contains(u"ok.txt"_s));
    EXPECT_TRUE(lista.endsWith(u"\n[LISTAGEM LIMITADA AO PROJETO]"_s));

    // Through the executor in plan mode a refusal reads "Referência bloqueada.".
    OpcoesDaChamada o;
    o.projeto = projeto;
    const Acao a = aguardar(apoio::executorDeTeste().executar(Zona{}.comModoPlano(true), u"ler_arquivo"_s,
                                                              Json{{"caminho", ".env"}}, u"c1"_s, o));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, u"Referência bloqueada."_s);
    const Acao lida = aguardar(apoio::executorDeTeste().executar(Zona{}.comModoPlano(true), u"ler_arquivo"_s,
                                                                 Json{{"caminho", "ok.txt"}}, u"c1"_s, o));
    EXPECT_TRUE(lida.ok);
    EXPECT_EQ(lida.saida, u"1\tok\n2\t"_s);
}

TEST_F(LeiturasPlano, PagesAreNumberedAndMarkedWhenIncomplete) {
    QByteArray texto;
    for (int i = 1; i <= 500; ++i)
        texto += "linha " + QByteArray::number(i) + "\n";
    escrever(u"longo.txt"_s, texto.chopped(1));
    QString s = ler(u"ler_arquivo"_s, Json{{"caminho", "longo.txt"}});
    EXPECT_TRUE(s.startsWith(u"1\tlinha 1\n"_s));
    EXPECT_TRUE(s.endsWith(u"200\tlinha 200\n[LEITURA INCOMPLETA]"_s));
    s = ler(u"ler_arquivo"_s,
            Json{{"caminho", "longo.txt"}, {"linha_inicial", 0}, {"quantidade_linhas", 1000}});
    EXPECT_EQ(s.count(u'\n'), 300); // 300 lines and the marker
    s = ler(u"ler_arquivo"_s,
            Json{{"caminho", "longo.txt"}, {"linha_inicial", "x"}, {"quantidade_linhas", 1}});
    EXPECT_EQ(s, u"1\tlinha 1\n[LEITURA INCOMPLETA]"_s);
    s = ler(u"ler_arquivo"_s, Json{{"caminho", raiz.toStdString() + "/longo.txt"}, {"linha_inicial", 499}});
    EXPECT_EQ(s, u"499\tlinha 499\n500\tlinha 500"_s);
}

TEST_F(LeiturasPlano, FindAndSearchFollowPatternsAndLimits) {
    escrever(u"LEIA.md"_s, "topo");
    escrever(u"docs/guia.md"_s, "guia com Alvo aqui\noutra\nalvo de novo");
    escrever(u"docs/a/fundo.md"_s, QByteArray("x") + QByteArray(1'000, 'b') + "alvo");
    escrever(u"src/a.c"_s, "alvo no código");

    QString s = ler(u"encontrar_arquivos"_s, Json{{"padrao", "**/*.md"}});
    EXPECT_EQ(s.count(u'\n'), 3);
    for (const char* c : {"LEIA.md", "docs/guia.md", "docs/a/fundo.md"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(c))) << c;
    EXPECT_FALSE(s.contains(u"a.c"_s));
    s = ler(u"encontrar_arquivos"_s, Json{{"padrao", "*.md"}});
    EXPECT_EQ(s, u"LEIA.md\n[LISTAGEM LIMITADA AO PROJETO]"_s);
    s = ler(u"encontrar_arquivos"_s, Json{{"caminho", "docs"}, {"padrao", "*.md"}});
    EXPECT_EQ(s, u"docs/guia.md\n[LISTAGEM LIMITADA AO PROJETO]"_s);
    EXPECT_EQ(ler(u"encontrar_arquivos"_s, Json::object()), u"\n[LISTAGEM LIMITADA AO PROJETO]"_s);
    for (const char* ruim : {"../*", "[ab].c", "{a,b}", "x"})
        EXPECT_EQ(codigo(u"encontrar_arquivos"_s, Json{{"padrao", ruim}}),
                  ruim == std::string("x") ? u""_s : u"reference_pattern_unsupported"_s)
            << ruim;

    s = ler(u"buscar_arquivos"_s, Json{{"texto", "alvo"}, {"padrao_arquivo", "**/*.md"}});
    EXPECT_TRUE(s.contains(u"docs/guia.md:3: alvo de novo"_s)) << s.toStdString();
    EXPECT_FALSE(s.contains(u"Alvo aqui"_s));
    EXPECT_TRUE(s.endsWith(u"\n[BUSCA LIMITADA AO PROJETO]"_s));
    // A long line shows its first 400 characters.
    EXPECT_TRUE(s.contains(u"docs/a/fundo.md:1: x"_s + QString(399, u'b') + u'\n')) << s.toStdString();
    s = ler(u"buscar_arquivos"_s, Json{{"texto", "ALVO"}, {"diferenciar_maiusculas", false}, {"limite", 1}});
    EXPECT_EQ(s.count(u'\n'), 1);

    EXPECT_EQ(codigo(u"buscar_arquivos"_s, Json{{"texto", "alvo"}, {"regex", true}}),
              u"reference_pattern_unsupported"_s);
    EXPECT_EQ(codigo(u"buscar_arquivos"_s, Json{{"texto", QString(257, u'a').toStdString()}}),
              u"reference_pattern_unsupported"_s);
    EXPECT_EQ(codigo(u"buscar_arquivos"_s, Json{{"texto", QString(256, u'a').toStdString()}}), u""_s);
    EXPECT_EQ(codigo(u"buscar_arquivos"_s, Json{{"texto", ""}}), u"reference_pattern_unsupported"_s);
    EXPECT_EQ(codigo(u"escrever_arquivo"_s, Json::object()), u"reference_pattern_unsupported"_s);
}
