"""The test certificate authority of the fake HTTPS servers, made with openssl for one run."""
import os
import subprocess


def make_certificates(folder, authority_name, common_name, alt_names):
    """Writes FOLDER/ca.pem, an authority named AUTHORITY_NAME, and a server certificate it issued
    for COMMON_NAME and the subjectAltName entries ALT_NAMES ("IP:127.0.0.1", "DNS:name"), both
    valid for two days. Answers the paths of the authority, the certificate and its key."""
    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, request = os.path.join(folder, "server.key"), os.path.join(folder, "server.csr")
    certificate = os.path.join(folder, "server.pem")
    extensions = os.path.join(folder, "server.ext")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
            "-days", "2", "-subj", "/CN=" + authority_name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", "/CN=" + common_name)
    with open(extensions, "w") as out:
        out.write("subjectAltName=" + ",".join(alt_names) + "\n"
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-out", certificate, "-days", "2", "-extfile", extensions)
    return ca, certificate, key
