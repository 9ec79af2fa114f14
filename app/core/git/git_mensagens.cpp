#include "core/git/git_mensagens.h"

#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace git_mensagens {

const QStringList& frases() {
    static const QStringList f{
        u"Nome de branch inválido."_s,
        u"Use uma mensagem de commit entre 3 e 240 caracteres."_s,
        u"Crie ou selecione uma branch antes de enviar."_s,
        u"Título da PR inválido."_s,
        u"Descrição da PR inválida."_s,
        u"Confirme o push da branch antes de criar a PR."_s,
        u"Caminho inválido."_s,
        u"Referência inválida."_s,
        u"Diga quais arquivos restaurar. Restaurar a pasta inteira apagaria também o que a pessoa escreveu à mão."_s,
        u"Descrição longa demais."_s,
        u"Arquivo ou resultado de conflito inválido."_s,
        u"O arquivo não está marcado como conflito pelo Git."_s,
        u"Conflito binário ou incompleto. Resolva com uma ferramenta apropriada."_s,
        u"Caminho de conflito fora do projeto."_s,
        u"Comentário precisa ter entre 3 e 10000 caracteres."_s,
        u"Confira a branch antes de confirmar."_s,
        u"Este check não possui uma execução falha reexecutável."_s,
        u"Branch base inválida."_s,
        u"Estratégia de merge inválida."_s,
        u"Arquivo, linha ou comentário inválido."_s,
    };
    return f;
}

QString textoDaPrSemIdentidade() {
    return u"formato: PR sem identidade completa."_s;
}

QString localizarSaidaGit(const QString& texto) {
    if (frases().contains(texto)) return idioma::t(texto);
    for (const QString& prefixo : {u"Caminho inválido:"_s, u"Conflito resolvido e marcado no Git. Backup:"_s})
        if (texto.startsWith(prefixo + u' ')) return idioma::t(prefixo) + texto.mid(prefixo.size());
    if (texto == textoDaPrSemIdentidade()) return idioma::t(u"Não foi possível identificar a PR desta branch."_s);
    return texto;
}

} // namespace git_mensagens
