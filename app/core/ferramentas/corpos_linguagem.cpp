#include "core/ferramentas/corpos_linguagem.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/lsp/lsp.h"
#include "core/lsp/lsp_resumo.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/inteligencia_projeto.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace {

namespace arquivos = arquivos_do_projeto;

struct Alvo {
    QString raiz;
    QString caminho;
};

Alvo alvoDe(const ChamadaDeFerramenta& c) {
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = Projetos::instance().atual();
    if (!projeto || projeto->remoto() || projeto->naRede())
        throw ErroDeEstado(idioma::t(u"As ferramentas de linguagem funcionam em projetos deste computador."_s));
    const QString caminho = ferramentas::textoOpcional(c.argumentos, "caminho").trimmed();
    if (caminho.isEmpty()) throw json::ErroDeFormato("caminho é obrigatório");
    return Alvo{projeto->caminho, caminho};
}

int posicao(const ChamadaDeFerramenta& c, const char* chave, const QString& nome) {
    return int(ferramentas::_inteiroPositivo(json::campo(c.argumentos, chave), nome));
}

QCoro::Task<Acao> definicao(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r = co_await Lsp::instance().definicao(a.raiz, a.caminho, linha, coluna);
    co_return ferramentas::acaoDe(c, true, a.caminho, ResumoLsp::definicao(r.dados, a.raiz, r.servidor), a.caminho);
}

QCoro::Task<Acao> descricao(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r = co_await Lsp::instance().hover(a.raiz, a.caminho, linha, coluna);
    co_return ferramentas::acaoDe(c, true, a.caminho, ResumoLsp::descricao(r.dados, r.servidor), a.caminho);
}

QCoro::Task<Acao> chamadas(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const QString direcao = ferramentas::textoOpcional(c.argumentos, "direcao");
    const bool entrada = direcao != u"saida";
    const bool saida = direcao != u"entrada";
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const ResultadoLsp r = co_await Lsp::instance().chamadas(a.raiz, a.caminho, linha, coluna, entrada, saida);
    co_return ferramentas::acaoDe(c, true, a.caminho, ResumoLsp::chamadas(r.dados, a.raiz, r.servidor), a.caminho);
}

QCoro::Task<Acao> cru(ChamadaDeFerramenta c, const QString& qual) {
    const Alvo a = alvoDe(c);
    ResultadoLsp r;
    if (qual == u"diagnosticos") {
        r = co_await Lsp::instance().diagnosticar(a.raiz, a.caminho);
    } else if (qual == u"simbolos") {
        r = co_await Lsp::instance().simbolos(a.raiz, a.caminho);
    } else {
        const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
        r = co_await Lsp::instance().referencias(a.raiz, a.caminho, linha, coluna);
    }
    co_return ferramentas::acaoDe(c, true, a.caminho, json::texto(r.toJson()), a.caminho);
}

QCoro::Task<Acao> renomear(ChamadaDeFerramenta c) {
    const Alvo a = alvoDe(c);
    const QString novo = ferramentas::textoOpcional(c.argumentos, "novo_nome");
    const int linha = posicao(c, "linha", u"linha"_s), coluna = posicao(c, "coluna", u"coluna"_s);
    const std::vector<EdicaoLsp> edicoes =
        co_await Lsp::instance().prepararRenomeacao(a.raiz, a.caminho, linha, coluna, novo);
    if (edicoes.empty())
        throw ErroDeEstado(idioma::t(u"O servidor da linguagem não encontrou referências para renomear."_s));
    // Each file is written as a write made by the AI: the fence checks its real path and the
    // turn's checkpoint keeps its earlier content.
    QStringList escritos;
    for (const EdicaoLsp& e : edicoes) {
        const QString resolvido = Projetos::instance().resolver(c.zona, e.caminho, c.projeto, true);
        arquivos::OpcoesDeGravacao opcoes;
        opcoes.porIA = true;
        opcoes.adaptarFormato = false;
        const auto guardarAntes = c.guardarAntes;
        opcoes.antesDeGravar = [guardarAntes, resolvido](bool existia, QByteArray antes) -> QCoro::Task<> {
            co_await guardarAntes(resolvido, existia, antes);
        };
        co_await arquivos::gravar(c.zona, e.caminho, e.conteudo, c.projeto, std::move(opcoes));
        const QByteArray gravados = e.conteudo.toUtf8();
        co_await c.guardarDepois(resolvido, gravados);
        std::optional<Projeto> projeto = c.projeto;
        InteligenciaProjeto::instance().invalidar(projeto, e.caminho);
        escritos << e.caminho;
    }
    const QString saida = idioma::t(u"Renomeado para %1 em %2 arquivo(s):"_s).arg(novo, QString::number(escritos.size())) +
                          u"\n"_s + escritos.join(u'\n');
    co_return ferramentas::acaoDe(c, true, a.caminho, saida, a.caminho);
}

} // namespace

namespace corpos_linguagem {

void registrar(Ferramentas& executor) {
    executor.registrar(u"linguagem_definicao"_s, definicao);
    executor.registrar(u"linguagem_descricao"_s, descricao);
    executor.registrar(u"linguagem_chamadas"_s, chamadas);
    executor.registrar(u"linguagem_diagnosticar"_s,
                       [](ChamadaDeFerramenta c) { return cru(std::move(c), u"diagnosticos"_s); });
    executor.registrar(u"linguagem_simbolos"_s, [](ChamadaDeFerramenta c) { return cru(std::move(c), u"simbolos"_s); });
    executor.registrar(u"linguagem_referencias"_s,
                       [](ChamadaDeFerramenta c) { return cru(std::move(c), u"referencias"_s); });
    executor.registrar(u"linguagem_renomear"_s, renomear);
}

} // namespace corpos_linguagem
