/*
 * Chooses the translated sentence by the cause of the vault failure: trancado gets advice on the
 * default keyring, and the other causes fall through to the general sentence.
 */
#include "ui/conta/falha_do_cofre.h"

#include "core/texto/idioma.h"

QString fraseDaChaveNaoGuardada(CofreIndisponivel::Causa causa) {
    if (causa == CofreIndisponivel::Causa::trancado)
        return idioma::t(QStringLiteral("O chaveiro padrão do sistema está trancado ou ainda não existe — a chave "
                                        "não foi guardada. Crie ou desbloqueie o chaveiro padrão da sua sessão e "
                                        "tente de novo."));
    return idioma::t(QStringLiteral("O cofre de senhas do sistema não respondeu — a chave não foi guardada."));
}
